#pragma once

#include <string_view>

// Writes one trace line to standard output and flushes it, so a reader of a
// redirected output sees each line as it happens. Main thread.
void trace(std::string_view line);

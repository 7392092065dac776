#pragma once

#include <string_view>

// Writes one trace line to standard output and flushes it, so a reader of a
// redirected output sees each line as it happens. A line that cannot be
// written (a full disk, a pipe whose reader went) is dropped. Main thread.
void trace(std::string_view line);

#pragma once

#include <string>
#include <string_view>

namespace library {

// UTF-16 text as the program's 8-bit text (UTF-8). A lone surrogate becomes
// the replacement character U+FFFD. Thread-safe.
std::string ToAnsi(std::u16string_view text);

} // namespace library

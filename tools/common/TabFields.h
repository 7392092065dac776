#pragma once

#include <string>
#include <string_view>

// Tab-separated output of the command-line tools: one record a line, fields
// separated by tabs, UTF-8.

// A field with backslash, tab, newline and carriage return written as \\,
// \t, \n and \r, so that it holds no separator, and every other control
// character as \x and two hexadecimal digits, so that a terminal shows it
// rather than obeys it. Any thread.
std::string EscapeField(std::string_view text);

// The same, appended to out without a temporary string.
void AppendEscaped(std::string &out, std::string_view text);

// Whether EscapeField would change text.
bool NeedsEscaping(std::string_view text);

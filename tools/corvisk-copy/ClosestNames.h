#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The candidates most like name, best first, at most count of them: those
// that begin with name, then those that hold it, then the rest by edit
// distance; letter case ignored, ties in the candidates' order. For the
// message about a name that matches nothing. Any thread.
std::vector<std::string> ClosestNames(std::string_view name, const std::vector<std::string> &candidates,
                                      std::size_t count);

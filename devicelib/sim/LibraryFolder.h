#pragma once

#include <filesystem>

namespace devicelib {

// The folder of the file this code was loaded from: for the simulated device
// library, the program folder whose devices/ it serves. Empty when unknown.
std::filesystem::path libraryFolder();

} // namespace devicelib

#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

// Distinct, repeatable bytes: each seed gives other ones.
std::string patternBytes(std::size_t size, unsigned seed = 1);

// The file holds exactly bytes (no dump of large files on failure).
testing::AssertionResult fileHolds(const std::filesystem::path &file, const std::string &bytes);

// A copy into target is under way: its hidden temporary file (".<name>.part-…")
// lies in target's folder. The target itself appears only once complete.
bool beingWritten(const std::filesystem::path &target);

// The names of what folder holds, sorted.
std::vector<std::string> fileNamesIn(const std::filesystem::path &folder);

} // namespace testsupport

/*
 * Generates repeatable test content and checks what ended up on disk: whether a file holds given
 * bytes, whether a temporary file for a target exists, and which names a folder contains.
 */
#include "FileBytes.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace testsupport {

std::string patternBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

testing::AssertionResult fileHolds(const std::filesystem::path &file, const std::string &bytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return testing::AssertionFailure() << file << " is missing";
    std::ostringstream content;
    content << in.rdbuf();
    const std::string held = content.str();
    if (held.size() != bytes.size())
        return testing::AssertionFailure() << file << " holds " << held.size() << " bytes, not " << bytes.size();
    if (held != bytes)
        return testing::AssertionFailure() << file << " differs in its bytes";
    return testing::AssertionSuccess();
}

bool beingWritten(const std::filesystem::path &target)
{
    const std::string prefix = "." + target.filename().string() + ".part-";
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop and so false. For
    // target a.mp3, a name such as .a.mp3.part-7 matches.
    for (const auto &entry : std::filesystem::directory_iterator(target.parent_path(), error))
        if (entry.path().filename().string().starts_with(prefix))
            return true;
    return false;
}

std::vector<std::string> fileNamesIn(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    // Throws if the folder cannot be opened. Directory order is unspecified, hence the sort.
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport

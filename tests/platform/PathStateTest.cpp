/*
 * Checks what lookUpPath() reports for each kind of directory entry, using a table that pairs a
 * function making the entry with the state expected. Only regular files have a size; folders,
 * fifos and links exist without one. A link is judged as itself, so a dangling one exists too.
 */
#include "platform/PathState.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempFolder.h"

namespace fs = std::filesystem;
using platform::PathState;

namespace {

struct Kind {
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*make)(const fs::path &);
    PathState expected;
};

void writeBytes(const fs::path &file, std::size_t bytes)
{
    std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
}

// Every kind of entry a target can meet, each with what it must read as.
const Kind kKinds[] = {
    {"Nothing", [](const fs::path &) {}, {false, std::nullopt}},
    {"EmptyFile", [](const fs::path &at) { writeBytes(at, 0); }, {true, 0}},
    {"File", [](const fs::path &at) { writeBytes(at, 4321); }, {true, 4321}},
    {"Folder", [](const fs::path &at) { fs::create_directory(at); }, {true, std::nullopt}},
    {"Fifo", [](const fs::path &at) { ::mkfifo(at.c_str(), 0600); }, {true, std::nullopt}},
    {"LinkToAFile",
     [](const fs::path &at) {
         // The target is a bare file name, resolved from the link's own folder. Its 77 bytes must
         // not show up as the link's size.
         writeBytes(at.string() + ".real", 77);
         fs::create_symlink(at.filename().string() + ".real", at);
     },
     {true, std::nullopt}},
    {"DanglingLink", [](const fs::path &at) { fs::create_symlink("nowhere", at); }, {true, std::nullopt}},
};

// Argument-dependent lookup does not search this unnamed namespace, so EXPECT_EQ would not find
// the operator; the test compares inside EXPECT_TRUE instead.
bool operator==(const PathState &a, const PathState &b)
{
    return a.exists == b.exists && a.regularFileSize == b.regularFileSize;
}

TEST(PathState, EachKindOfEntryReadsAsWhatStandsThere)
{
    testsupport::TempFolder folder;
    for (const Kind &kind : kKinds) {
        // Each entry is named after its kind, so all of them can share one folder.
        const fs::path at = folder / kind.name;
        kind.make(at);
        const PathState state = platform::lookUpPath(at.string());
        EXPECT_TRUE(state == kind.expected) << kind.name << ": exists " << state.exists << ", size "
                                            << state.regularFileSize.value_or(99999);
    }
}

} // namespace

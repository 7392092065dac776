#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LocalText.h"
#include "support/FileBytes.h"
#include "support/OrdinaryUser.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::AtomicFile;

std::vector<std::string> namesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the file system of folder makes files without a name.
bool offersUnnamedFiles(const fs::path &folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// File systems that keep names as UTF-16 (FAT and exFAT cards, where a
// player's music goes) refuse a name that is not whole UTF-8, so the copy of
// a song with a long non-ASCII title failed there before its first byte.
TEST(AtomicFile, TemporaryNameOfALongNonAsciiTargetIsWholeUtf8)
{
    testsupport::TempFolder folder;
    std::string name = "x";
    for (int i = 0; i < 120; ++i)
        name += "é"; // two bytes each, after one: a cut at an even length falls inside one
    platform::AtomicFile file(folder / (name + ".mp3"), AtomicFile::Existing::Keep, AtomicFile::Temporary::Named);
    ASSERT_TRUE(file.isOpen());

    int temporaries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder.path())) {
        ++temporaries;
        const std::string temporary = entry.path().filename().string();
        EXPECT_EQ(platform::utf16ToLocal(platform::localToUtf16(temporary)), temporary) << temporary;
    }
    EXPECT_EQ(temporaries, 1);
}

struct ModeCase {
    const char *name;
    AtomicFile::Existing existing;
    AtomicFile::Temporary temporary;
};

class AtomicFileMode : public testing::TestWithParam<ModeCase> {
protected:
    void SetUp() override
    {
        if (GetParam().temporary == AtomicFile::Temporary::Unnamed && !offersUnnamedFiles(folder.path()))
            GTEST_SKIP() << "the file system of " << folder.path() << " makes no file without a name";
    }

    testsupport::TempFolder folder;
    const fs::path target = folder / "song.mp3";
};

// While the bytes are written, the target's name is not taken, and only a
// Named temporary file can be seen (and watched) beside it.
TEST_P(AtomicFileMode, WhileWrittenOnlyANamedTemporaryIsSeen)
{
    AtomicFile file(target, GetParam().existing, GetParam().temporary);
    ASSERT_TRUE(file.isOpen());
    ASSERT_TRUE(file.write("some bytes"));

    const auto names = namesIn(folder.path());
    if (GetParam().temporary == AtomicFile::Temporary::Named) {
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(names[0].starts_with(".song.mp3.part-")) << names[0];
        EXPECT_EQ(AtomicFile::newestTemporaryFile(target), folder / names[0]);
    } else {
        EXPECT_EQ(names, std::vector<std::string>{});
    }
    ASSERT_TRUE(file.commit(AtomicFile::Durability::Cached));
    EXPECT_TRUE(testsupport::fileHolds(target, "some bytes"));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"song.mp3"});
}

// A file that takes the target's name while the bytes are written: a Keep
// commit leaves it as it was and says so; a Replace commit replaces it.
// Neither leaves its temporary file behind.
TEST_P(AtomicFileMode, FileThatAppearsAtTheTargetMeanwhileIsKeptOrReplacedAsAsked)
{
    AtomicFile file(target, GetParam().existing, GetParam().temporary);
    ASSERT_TRUE(file.write("copied"));
    std::ofstream(target) << "the user's own";

    const bool committed = file.commit(AtomicFile::Durability::Cached);
    if (GetParam().existing == AtomicFile::Existing::Keep) {
        EXPECT_FALSE(committed);
        EXPECT_EQ(file.error(), EEXIST);
        EXPECT_TRUE(testsupport::fileHolds(target, "the user's own"));
    } else {
        EXPECT_TRUE(committed);
        EXPECT_TRUE(testsupport::fileHolds(target, "copied"));
    }
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"song.mp3"});
}

// A link to a file elsewhere, at the target: never written through.
TEST_P(AtomicFileMode, LinkAtTheTargetIsNeverWrittenThrough)
{
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directory(elsewhere);
    std::ofstream(elsewhere / "file") << "elsewhere";
    fs::create_symlink(elsewhere / "file", target);

    AtomicFile file(target, GetParam().existing, GetParam().temporary);
    ASSERT_TRUE(file.write("copied"));
    const bool committed = file.commit(AtomicFile::Durability::Synced);

    EXPECT_TRUE(testsupport::fileHolds(elsewhere / "file", "elsewhere"));
    EXPECT_EQ(committed, GetParam().existing == AtomicFile::Existing::Replace);
    EXPECT_EQ(fs::is_symlink(target), GetParam().existing == AtomicFile::Existing::Keep);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"elsewhere", "song.mp3"}));
}

TEST_P(AtomicFileMode, DiscardedFileLeavesNothing)
{
    {
        AtomicFile file(target, GetParam().existing, GetParam().temporary);
        ASSERT_TRUE(file.write("never committed"));
    }
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{});
}

// A folder the user may not write: nothing is made there, and the reason
// stays the one that stopped it, through the write and the commit.
TEST_P(AtomicFileMode, FolderThatCannotBeWrittenSaysWhy)
{
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    EXPECT_TRUE(testsupport::asOrdinaryUser([&] {
        AtomicFile file(target, GetParam().existing, GetParam().temporary);
        return !file.isOpen() && !file.write("copied") && !file.commit(AtomicFile::Durability::Synced) &&
               file.error() == EACCES;
    }));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AtomicFileMode,
    testing::Values(ModeCase{"KeepNamed", AtomicFile::Existing::Keep, AtomicFile::Temporary::Named},
                    ModeCase{"KeepUnnamed", AtomicFile::Existing::Keep, AtomicFile::Temporary::Unnamed},
                    ModeCase{"ReplaceNamed", AtomicFile::Existing::Replace, AtomicFile::Temporary::Named},
                    ModeCase{"ReplaceUnnamed", AtomicFile::Existing::Replace, AtomicFile::Temporary::Unnamed}),
    [](const testing::TestParamInfo<ModeCase> &info) { return std::string(info.param.name); });

// What someone puts in place of the temporary file while it is written.
enum class Swap {
    LinkAfterMovingIt, // the file written keeps a name elsewhere
    LinkOverIt,        // the file written has no name left
    FifoOverIt,
};

struct SwapCase {
    const char *name;
    AtomicFile::Existing existing;
    AtomicFile::Publish publish;
    Swap swap;
    bool published; // the file written takes the target's name; else the commit fails
};

class AtomicFileSwap : public testing::TestWithParam<SwapCase> {
protected:
    testsupport::TempFolder folder;
    const fs::path target = folder / "song.mp3";
};

// The name of a temporary file is only a name: whatever is put in its place
// never takes the target's name; the file written does, or nothing.
TEST_P(AtomicFileSwap, WhatReplacesTheTemporaryFileIsNeverPublished)
{
    const SwapCase &swap = GetParam();
    std::ofstream(folder / "outside") << "outside";
    AtomicFile file(target, swap.existing, AtomicFile::Temporary::Named, swap.publish);
    ASSERT_TRUE(file.write("written"));
    const fs::path temporary = AtomicFile::newestTemporaryFile(target);
    ASSERT_FALSE(temporary.empty());
    const fs::path placed = folder / "placed";
    switch (swap.swap) {
    case Swap::LinkAfterMovingIt:
        fs::rename(temporary, folder / "moved");
        fs::create_symlink(folder / "outside", temporary);
        break;
    case Swap::LinkOverIt:
        fs::create_symlink(folder / "outside", placed);
        fs::rename(placed, temporary);
        break;
    case Swap::FifoOverIt:
        ASSERT_EQ(::mkfifo(placed.c_str(), 0600), 0);
        fs::rename(placed, temporary);
        break;
    }

    EXPECT_EQ(file.commit(AtomicFile::Durability::Cached), swap.published);
    EXPECT_EQ(file.temporaryReplaced(), !swap.published);
    if (swap.published)
        EXPECT_TRUE(testsupport::fileHolds(target, "written"));
    else
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    EXPECT_TRUE(testsupport::fileHolds(folder / "outside", "outside"));
    // What was put there is not ours to remove.
    EXPECT_TRUE(fs::exists(fs::symlink_status(temporary)));
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, AtomicFileSwap,
    testing::Values(
        SwapCase{"KeepByDescriptorLinkAfterMovingIt", AtomicFile::Existing::Keep, AtomicFile::Publish::Descriptor,
                 Swap::LinkAfterMovingIt, true},
        SwapCase{"KeepByDescriptorLinkOverIt", AtomicFile::Existing::Keep, AtomicFile::Publish::Descriptor,
                 Swap::LinkOverIt, false},
        SwapCase{"KeepByDescriptorFifoOverIt", AtomicFile::Existing::Keep, AtomicFile::Publish::Descriptor,
                 Swap::FifoOverIt, false},
        SwapCase{"KeepByCheckedRenameLinkAfterMovingIt", AtomicFile::Existing::Keep,
                 AtomicFile::Publish::CheckedRename, Swap::LinkAfterMovingIt, false},
        SwapCase{"KeepByCheckedRenameFifoOverIt", AtomicFile::Existing::Keep, AtomicFile::Publish::CheckedRename,
                 Swap::FifoOverIt, false},
        SwapCase{"ReplaceLinkOverIt", AtomicFile::Existing::Replace, AtomicFile::Publish::Descriptor,
                 Swap::LinkOverIt, false}),
    [](const testing::TestParamInfo<SwapCase> &info) { return std::string(info.param.name); });

// The folder given by its descriptor is the one written in, whatever its
// name leads to by the commit.
TEST(AtomicFile, FolderGivenByDescriptorIsTheOneWrittenIn)
{
    testsupport::TempFolder folder;
    fs::create_directories(folder / "music");
    fs::create_directories(folder / "elsewhere");
    AtomicFile file(platform::FileDescriptor(::open((folder / "music").c_str(), O_PATH | O_DIRECTORY)), "song.mp3",
                    AtomicFile::Existing::Keep, AtomicFile::Temporary::Named);
    ASSERT_TRUE(file.write("written"));
    fs::rename(folder / "music", folder / "moved");
    fs::create_directory_symlink(folder / "elsewhere", folder / "music");
    ASSERT_TRUE(file.commit(AtomicFile::Durability::Cached));
    EXPECT_TRUE(testsupport::fileHolds(folder / "moved/song.mp3", "written"));
    EXPECT_EQ(namesIn(folder / "moved"), std::vector<std::string>{"song.mp3"});
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
}

// A process number that no process has (any more).
pid_t finishedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

std::string ownProgramName()
{
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    return name;
}

// Temporary files of writers that were cut off go; those of a writer still at
// work, and whatever is not such a file, stay.
TEST(AtomicFile, AbandonedTemporaryFilesAreRemovedAndNothingElse)
{
    testsupport::TempFolder folder;
    const std::string gone = std::to_string(finishedProcess());
    const std::string running = std::to_string(::getpid());
    const auto file = [&](const std::string &name) { std::ofstream(folder / name) << "part"; };
    file(".a.mp3.part-" + gone + "-0");
    file(".b.mp3.part-" + running + "-3");
    file(".c.mp3.part-" + gone + "-x");
    file("d.mp3.part-" + gone + "-0");
    file("song.mp3");
    ASSERT_EQ(::mkfifo((folder / (".e.mp3.part-" + gone + "-0")).c_str(), 0600), 0);
    fs::create_symlink(folder / "song.mp3", folder / (".f.mp3.part-" + gone + "-0"));
    fs::create_directory(folder / (".g.part-" + gone + "-0"));
    const platform::FileDescriptor descriptor(::open(folder.path().c_str(), O_PATH | O_DIRECTORY));

    // This process runs the writer's program: its file stays.
    EXPECT_EQ(AtomicFile::removeAbandonedTemporaries(descriptor.get(), ownProgramName()), 1u);
    const std::vector<std::string> others = {".c.mp3.part-" + gone + "-x", ".e.mp3.part-" + gone + "-0",
                                             ".f.mp3.part-" + gone + "-0", ".g.part-" + gone + "-0",
                                             "d.mp3.part-" + gone + "-0",  "song.mp3"};
    std::vector<std::string> expected = others;
    expected.insert(expected.begin(), ".b.mp3.part-" + running + "-3");
    EXPECT_EQ(namesIn(folder.path()), expected);
    // A process number now used by another program is no writer of ours.
    EXPECT_EQ(AtomicFile::removeAbandonedTemporaries(descriptor.get(), "corvisklink"), 1u);
    EXPECT_EQ(namesIn(folder.path()), others);
}

struct RoadCase {
    const char *name;
    platform::NoReplaceRoad road;
};

class RenameNoReplace : public testing::TestWithParam<RoadCase> {
protected:
    testsupport::TempFolder folder;
};

TEST_P(RenameNoReplace, MovesToAFreeNameAndNeverOntoATakenOne)
{
    std::ofstream(folder / "from") << "moved";
    ASSERT_TRUE(platform::renameNoReplace(folder / "from", folder / "free", GetParam().road));
    EXPECT_TRUE(testsupport::fileHolds(folder / "free", "moved"));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"free"});

    std::ofstream(folder / "taken") << "the user's own";
    errno = 0;
    EXPECT_FALSE(platform::renameNoReplace(folder / "free", folder / "taken", GetParam().road));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(testsupport::fileHolds(folder / "free", "moved"));
    EXPECT_TRUE(testsupport::fileHolds(folder / "taken", "the user's own"));
}

INSTANTIATE_TEST_SUITE_P(Roads, RenameNoReplace,
                         testing::Values(RoadCase{"Kernel", platform::NoReplaceRoad::Kernel},
                                         RoadCase{"LinkAndUnlink", platform::NoReplaceRoad::LinkAndUnlink}),
                         [](const testing::TestParamInfo<RoadCase> &info) { return std::string(info.param.name); });

} // namespace

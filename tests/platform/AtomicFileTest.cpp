#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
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

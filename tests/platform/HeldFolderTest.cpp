/*
 * Checks that a folder held by descriptor gives access only to what lies below it, for opening,
 * sizing, making and removing. The parameterised tests run against two resolvers, and both are
 * held to the same results and errno values. Each of those tests starts from a fresh tree built in
 * SetUp() and reaches it through held(), which opens a new descriptor on held/ at each call. Plain
 * tests at the end cover finding a folder again by path and identity, and taking the part of a
 * path below a folder's name.
 */
#include "platform/HeldFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::HeldFolder;

// held/ holds Music/song.mp3 and links to places inside and outside it;
// outside/ lies beside it.
class HeldFolderTest : public testing::TestWithParam<HeldFolder::Resolver> {
protected:
    void SetUp() override
    {
        // Skipping in SetUp() leaves before the tree is built and keeps the test body from
        // running. The StepByStep instance still runs on such a kernel.
        if (GetParam() == HeldFolder::Resolver::Kernel &&
            HeldFolder::preferredResolver() != HeldFolder::Resolver::Kernel)
            GTEST_SKIP() << "the kernel offers no openat2";
        fs::create_directories(folder / "held/Music");
        fs::create_directories(folder / "outside");
        std::ofstream(folder / "held/Music/song.mp3") << "song";
        std::ofstream(folder / "held/file") << "a file";
        std::ofstream(folder / "outside/song.mp3") << "outside";
        // A relative target resolves from the folder the link stands in, so inside leads to
        // held/Music and again to held/Music/song.mp3.
        fs::create_directory_symlink("Music", folder / "held/inside");
        fs::create_directory_symlink(folder / "outside", folder / "held/away");
        fs::create_symlink("song.mp3", folder / "held/Music/again");
    }

    // Looks held/ up by name at each call, so a test that renames it must keep one object from
    // before. O_PATH gives a descriptor that serves as a starting point for lookups but cannot
    // itself be read.
    HeldFolder held() const
    {
        return HeldFolder(platform::FileDescriptor(::open((folder / "held").c_str(), O_PATH | O_DIRECTORY)),
                          GetParam());
    }

    // What opening relative gives: 0 or the errno.
    int openError(const std::string &relative, int flags = O_RDONLY) const
    {
        // Cleared first so that an errno left by an earlier call cannot pass for this one's.
        errno = 0;
        // The temporary HeldFolder is gone when this statement ends, so the descriptor it returned
        // has to stand on its own.
        const platform::FileDescriptor fd = held().openBelow(relative, flags, HeldFolder::Links::Refused);
        return fd.valid() ? 0 : errno;
    }

    testsupport::TempFolder folder;
};

TEST_P(HeldFolderTest, OpensBelowTheFolderNeverThroughALinkNorOutOfIt)
{
    struct Case {
        const char *relative;
        int flags;
        int error;
    };
    // The empty path stands for the folder itself, and "." or doubled slashes do no harm. O_PATH |
    // O_NOFOLLOW would let a plain open() return the link itself, yet ELOOP is wanted here too.
    // ".." gives EXDEV even where the path would end up below again, and an absolute path is
    // refused instead of being read as relative.
    const Case cases[] = {
        {"Music/song.mp3", O_RDONLY, 0},
        {"Music//./song.mp3", O_RDONLY, 0},
        {"", O_PATH | O_DIRECTORY, 0},
        {"Music/missing.mp3", O_RDONLY, ENOENT},
        {"file/song.mp3", O_RDONLY, ENOTDIR},
        {"inside/song.mp3", O_RDONLY, ELOOP},     // a link inside, on the way
        {"away/song.mp3", O_RDONLY, ELOOP},       // a link out of it
        {"Music/again", O_RDONLY, ELOOP},         // a link at the end
        {"Music/again", O_PATH | O_NOFOLLOW, ELOOP},
        {"away", O_PATH | O_DIRECTORY, ELOOP},
        {"../outside/song.mp3", O_RDONLY, EXDEV},
        {"Music/../Music/song.mp3", O_RDONLY, EXDEV}, // no ".." at all
        {"/etc/passwd", O_RDONLY, EXDEV},
    };
    for (const auto &[relative, flags, error] : cases)
        EXPECT_EQ(openError(relative, flags), error) << relative << ": " << std::strerror(openError(relative, flags));
    // Sizes only of files reached without a link.
    EXPECT_EQ(held().regularFileSize("Music/song.mp3"), 4u);
    // No size comes back for a link at the end, a link on the way or a folder, although both links
    // lead to the four bytes of song.mp3.
    EXPECT_EQ(held().regularFileSize("Music/again"), std::nullopt);
    EXPECT_EQ(held().regularFileSize("inside/song.mp3"), std::nullopt);
    EXPECT_EQ(held().regularFileSize("Music"), std::nullopt);
}

// Where links inside are allowed (a device's own file system), they are
// followed while they stay below.
TEST_P(HeldFolderTest, LinksInsideAreFollowedWhereAllowed)
{
    const auto error = [&](const char *relative) {
        errno = 0;
        return held().openBelow(relative, O_RDONLY, HeldFolder::Links::Inside).valid() ? 0 : errno;
    };
    EXPECT_EQ(error("inside/song.mp3"), 0);
    EXPECT_EQ(error("Music/again"), 0);
    // The same path gives EXDEV under Links::Refused; here ".." is fine as long as the walk does
    // not climb out.
    EXPECT_EQ(error("Music/../Music/song.mp3"), 0);
    // EXDEV and not ELOOP as under Links::Refused: the link may be followed, and what fails is
    // leaving the folder.
    EXPECT_EQ(error("away/song.mp3"), EXDEV);
    EXPECT_EQ(error("../outside/song.mp3"), EXDEV);
}

// The folder is held by its descriptor: renamed, it still leads to its own
// files, and a folder put under its old name changes nothing.
TEST_P(HeldFolderTest, RenamedFolderStillLeadsToItsOwnFiles)
{
    // One object is kept across the rename. A second held() would open the old name again, follow
    // the new link there and land in outside/.
    const HeldFolder folderHeld = held();
    fs::rename(folder / "held", folder / "renamed");
    fs::create_directory_symlink(folder / "outside", folder / "held");
    // song.mp3 lies directly in outside/ but only under Music/ in the held folder, so success here
    // would mean that the old name had been looked up again.
    platform::FileDescriptor fd = folderHeld.openBelow("song.mp3", O_RDONLY, HeldFolder::Links::Refused);
    EXPECT_FALSE(fd.valid());
    fd = folderHeld.openBelow("Music/song.mp3", O_RDONLY, HeldFolder::Links::Refused);
    ASSERT_TRUE(fd.valid());
    char content[16] = {};
    // Reading one byte less than the zeroed buffer holds leaves a NUL at the end for the string
    // comparison.
    ASSERT_GT(::read(fd.get(), content, sizeof content - 1), 0);
    EXPECT_STREQ(content, "song");
}

// The list gets only the folders the call created, outermost first and relative to the held
// folder: Music was there before, so it is not named. The descriptor returned is for the innermost
// folder.
TEST_P(HeldFolderTest, MakesFoldersOneAtATimeAndTellsWhichItMade)
{
    std::vector<std::string> made;
    platform::FileDescriptor last = held().makeFolders("Music/Band/Album", made);
    ASSERT_TRUE(last.valid()) << std::strerror(errno);
    EXPECT_EQ(made, (std::vector<std::string>{"Music/Band", "Music/Band/Album"}));
    EXPECT_TRUE(fs::is_directory(folder / "held/Music/Band/Album"));
    struct stat opened {}, named {};
    ASSERT_EQ(::fstat(last.get(), &opened), 0);
    ASSERT_EQ(::stat((folder / "held/Music/Band/Album").c_str(), &named), 0);
    // Equal inode numbers show that the descriptor leads to Album itself and not to one of its
    // parents.
    EXPECT_EQ(opened.st_ino, named.st_ino);

    // With the whole path in place the call still succeeds and gives a descriptor, but has nothing
    // to list.
    made.clear();
    EXPECT_TRUE(held().makeFolders("Music/Band/Album", made).valid());
    EXPECT_TRUE(made.empty());
}

TEST_P(HeldFolderTest, MakesNoFolderThroughALinkNorOutOfIt)
{
    struct Case {
        const char *relative;
        int error;
    };
    // A link is refused on the way and also as the last part: "away" fails although it leads to a
    // folder that exists.
    const Case cases[] = {
        {"away/Album", ELOOP}, {"inside/Album", ELOOP}, {"away", ELOOP},        {"file/Album", ENOTDIR},
        {"../Album", EXDEV},   {"/tmp/Album", EXDEV},   {"Music/../x", EXDEV},
    };
    for (const auto &[relative, error] : cases) {
        std::vector<std::string> made;
        errno = 0;
        EXPECT_FALSE(held().makeFolders(relative, made).valid()) << relative;
        EXPECT_EQ(errno, error) << relative << ": " << std::strerror(errno);
        EXPECT_TRUE(made.empty()) << relative;
    }
    // An errno alone would not show a folder made before the call failed, so the disk is checked
    // as well: away/Album would have turned up in outside/, and ../Album beside held/.
    EXPECT_EQ(testsupport::fileNamesIn(folder / "outside"), std::vector<std::string>{"song.mp3"});
    EXPECT_FALSE(fs::exists(folder / "Album"));
    EXPECT_FALSE(fs::exists(folder / "x"));
}

TEST_P(HeldFolderTest, RemovesOnlyEmptyFoldersBelowIt)
{
    fs::create_directories(folder / "held/Empty/Inner");
    fs::create_directories(folder / "outside/Empty");
    const HeldFolder folderHeld = held();
    // Empty still holds Inner, so the inner folder has to go first; nothing is removed
    // recursively.
    EXPECT_FALSE(folderHeld.removeEmptyFolder("Empty"));
    EXPECT_EQ(errno, ENOTEMPTY);
    EXPECT_TRUE(folderHeld.removeEmptyFolder("Empty/Inner"));
    EXPECT_TRUE(folderHeld.removeEmptyFolder("Empty"));
    EXPECT_FALSE(fs::exists(folder / "held/Empty"));
    // outside/Empty is empty, so a removal that followed the link or the ".." would succeed. Only
    // the refusal keeps the folder there.
    EXPECT_FALSE(folderHeld.removeEmptyFolder("away/Empty"));
    EXPECT_FALSE(folderHeld.removeEmptyFolder("../outside/Empty"));
    // The empty path, which openBelow() takes for the held folder itself, is no way to remove that
    // folder.
    EXPECT_FALSE(folderHeld.removeEmptyFolder(""));
    EXPECT_TRUE(fs::exists(folder / "outside/Empty"));
    EXPECT_TRUE(fs::exists(folder / "held"));
}

// Runs each TEST_P above once per resolver; the lambda gives the suffix that tells the two apart
// in the test's name.
INSTANTIATE_TEST_SUITE_P(Resolvers, HeldFolderTest,
                         testing::Values(HeldFolder::Resolver::Kernel, HeldFolder::Resolver::StepByStep),
                         [](const auto &info) {
                             return info.param == HeldFolder::Resolver::Kernel ? "Kernel" : "StepByStep";
                         });

// A folder named through a link is the folder the link names; the same
// folder is found again by its path only while it is still there and still
// the same.
TEST(SameFolder, IsFoundThroughALinkAndNotOnceGoneOrReplaced)
{
    testsupport::TempFolder folder;
    fs::create_directories(folder / "real");
    fs::create_directory_symlink(folder / "real", folder / "link");
    // Opened through the link, the identity is that of real/, so both names must match it below.
    const HeldFolder real = HeldFolder::open((folder / "link").string());
    ASSERT_TRUE(real.valid());
    const platform::FolderIdentity identity = real.identity();
    std::string problem;
    EXPECT_TRUE(platform::openSameFolder((folder / "link").string(), identity, problem).valid()) << problem;
    EXPECT_TRUE(platform::openSameFolder((folder / "real").string(), identity, problem).valid()) << problem;

    fs::rename(folder / "real", folder / "moved");
    EXPECT_FALSE(platform::openSameFolder((folder / "real").string(), identity, problem).valid());
    EXPECT_EQ(problem, (folder / "real").string() + ": the folder has gone");

    // The first folder lives on as moved/, so the new one cannot have its inode number. The link
    // names real/ by path and now leads to the new folder, which is reported as replaced, not
    // gone.
    fs::create_directories(folder / "real");
    EXPECT_FALSE(platform::openSameFolder((folder / "link").string(), identity, problem).valid());
    EXPECT_EQ(problem, (folder / "link").string() + ": the folder was replaced by another");
}

} // namespace

namespace {

TEST(PathBelow, TakesWhatLiesBelowAWholeFolderName)
{
    // The number is the length of the folder's name within the path: 6 covers "/music" and 7
    // covers "/music/". After 6 characters "/musical/x" goes on with "a", not a slash, so it lies
    // in another folder. "/music" alone has nothing below it, while "/music/" gives an empty rest.
    // A length of 0 or one past the end of the path gives nothing.
    const std::pair<std::pair<std::string_view, std::size_t>, std::optional<std::string_view>> cases[] = {
        {{"/music/a/b.mp3", 6}, "a/b.mp3"},   {{"/music/a/b.mp3", 7}, "a/b.mp3"},
        {{"/music//a", 6}, "a"},              {{"/", 1}, ""},
        {{"/musical/x", 6}, std::nullopt},    {{"/music", 6}, std::nullopt},
        {{"/music/", 7}, ""},                 {{"/music", 0}, std::nullopt},
        {{"/music", 7}, std::nullopt},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(platform::pathBelow(input.first, input.second), expected) << input.first << " " << input.second;
}

} // namespace

// Device paths resolve inside a device's root/ folder only, with either way
// of resolving them.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <unistd.h>

#include <fstream>

#include "DeviceResult.h"
#include "DeviceRoot.h"
#include "support/TempFolder.h"

using devicelib::DeviceRoot;

namespace {

// A path to open and the result code it must give.
struct PathCase {
    const char *path;
    int expected;
};

// root/ holds Music/song.mp3 and links; device.ini lies beside root/.
const PathCase kPaths[] = {
    {"/Music/song.mp3", devicelib::kSuccess},
    {"Music//./song.mp3", devicelib::kSuccess},
    {"/Music/../Music/song.mp3", devicelib::kSuccess},
    {"/", devicelib::kSuccess},
    {"/inside/song.mp3", devicelib::kSuccess},         // link to Music/
    {"/Music/missing.mp3", devicelib::kNotFound},
    {"/../device.ini", devicelib::kAccessRefused},
    {"/Music/../../device.ini", devicelib::kAccessRefused},
    {"/../root/Music/song.mp3", devicelib::kAccessRefused}, // leaves root/ on the way
    {"/up", devicelib::kAccessRefused},                     // link to ../device.ini
    {"/absolute", devicelib::kAccessRefused},               // link to /etc/passwd
    {"/system/passwd", devicelib::kAccessRefused},          // link to /etc
    {"/Music/again", devicelib::kSuccess},                  // link to ../Music/song.mp3
    {"/loop", devicelib::kAccessRefused},                   // link to itself
};

} // namespace

// Runs each test once with either resolver, on a folder tree built afresh every time.
class DeviceRootTest : public ::testing::TestWithParam<DeviceRoot::Resolver> {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the kernel's way is tried only
        // where it is on offer.
        if (GetParam() == DeviceRoot::Resolver::Kernel &&
            DeviceRoot::preferredResolver() != DeviceRoot::Resolver::Kernel)
            GTEST_SKIP() << "the kernel offers no openat2";
        std::filesystem::create_directories(folder / "root/Music");
        std::ofstream(folder / "root/Music/song.mp3") << "song";
        std::ofstream(folder / "device.ini") << "[Device]";
        // The link's target comes first and counts from the folder that holds the link, so "Music"
        // here means root/Music.
        std::filesystem::create_directory_symlink("Music", folder / "root/inside");
        std::filesystem::create_symlink("../device.ini", folder / "root/up");
        std::filesystem::create_symlink("/etc/passwd", folder / "root/absolute");
        std::filesystem::create_directory_symlink("/etc", folder / "root/system");
        // From root/Music the two dots lead up to root/ and no further, so this link stays inside.
        // The same dots in the link "up" start at root/ itself and lead out.
        std::filesystem::create_symlink("../Music/song.mp3", folder / "root/Music/again");
        std::filesystem::create_symlink("loop", folder / "root/loop");
    }

    testsupport::TempFolder folder;
};

TEST_P(DeviceRootTest, OpensInsideTheRootOnly)
{
    const DeviceRoot root(folder / "root", GetParam());
    for (const PathCase &c : kPaths) {
        // A new descriptor for each path, so that one opened earlier can't pass for a result of
        // this one.
        platform::FileDescriptor fd;
        EXPECT_EQ(root.open(c.path, O_RDONLY, fd), c.expected) << c.path;
        // A descriptor is handed out on success and in no other case.
        EXPECT_EQ(fd.valid(), c.expected == devicelib::kSuccess) << c.path;
    }
}

TEST_P(DeviceRootTest, MissingRootFindsNothing)
{
    // Construction accepts a folder that isn't there; the absence shows only when something is
    // opened, even "/".
    const DeviceRoot root(folder / "absent", GetParam());
    platform::FileDescriptor fd;
    EXPECT_EQ(root.open("/", O_RDONLY, fd), devicelib::kNotFound);
}

TEST_P(DeviceRootTest, RootThatIsALinkIsRefused)
{
    // The folder behind the links does hold a song.mp3, so a resolver that followed the link would
    // succeed and fail the test.
    std::filesystem::create_directory(folder / "elsewhere");
    std::ofstream(folder / "elsewhere/song.mp3") << "not the device's";
    std::filesystem::create_directory_symlink("elsewhere", folder / "linked");
    // This root is a link before its DeviceRoot is built, the next one only afterwards.
    const DeviceRoot linked(folder / "linked", GetParam());
    // Swapped for a link after the device was attached.
    const DeviceRoot swapped(folder / "root", GetParam());
    // The real folder has to move away first, since a link can't be made under a name in use.
    std::filesystem::rename(folder / "root", folder / "old root");
    std::filesystem::create_directory_symlink("elsewhere", folder / "root");

    // Refusing both means that the root is checked when a file is opened and not just at
    // construction.
    for (const DeviceRoot *root : {&linked, &swapped}) {
        platform::FileDescriptor fd;
        EXPECT_EQ(root->open("/song.mp3", O_RDONLY, fd), devicelib::kAccessRefused) << root->folder();
        EXPECT_FALSE(fd.valid());
    }
}

// A device that swaps a folder on the way for a link out of its root while a
// copy opens a file in it (here: between the fallback's steps) must not hand
// out the file the link leads to.
TEST_P(DeviceRootTest, FolderSwappedForALinkDuringAnOpenIsNotFollowed)
{
    if (GetParam() == DeviceRoot::Resolver::Kernel)
        GTEST_SKIP() << "the kernel resolves in one step";
    std::filesystem::create_directories(folder / "root/Music/Album");
    std::ofstream(folder / "root/Music/Album/song.mp3") << "song";
    std::filesystem::create_directories(folder / "outside/Album");
    std::ofstream(folder / "outside/song.mp3") << "outside";
    std::ofstream(folder / "outside/Album/song.mp3") << "outside";

    // Tries a folder directly under the root and one a level deeper, so the swap meets the walk at
    // different depths.
    for (const char *swapped : {"Music", "Music/Album"}) {
        const auto victim = folder / "root" / swapped;
        const auto outside = folder / "outside" / std::filesystem::path(swapped).filename();
        const auto path = std::string("/") + swapped + "/song.mp3";
        // The third argument is called while open() is under way. It moves the real folder aside
        // and puts a link under its name, so steps before and after the call see different things
        // there.
        const DeviceRoot root(folder / "root", GetParam(), [&] {
            std::filesystem::rename(victim, victim.string() + ".old");
            std::filesystem::create_directory_symlink(outside, victim);
        });
        platform::FileDescriptor fd;
        const int result = root.open(path.c_str(), O_RDONLY, fd);
        // Zeroed, and read to one byte less than its size, so the text is always terminated; it
        // stays empty when nothing was opened.
        char content[16] = {};
        if (fd.valid())
            (void)!::read(fd.get(), content, sizeof content - 1);
        EXPECT_NE(std::string(content), "outside") << path;
        // Either result is right. An open that already holds the real folder can still reach the
        // song in it under its new name, and one that comes upon the link must refuse.
        EXPECT_TRUE(result == devicelib::kSuccess || result == devicelib::kAccessRefused) << path << ": " << result;
        // Removes the link itself and not what it leads to. The real folder then gets its name
        // back, because the next round needs the tree whole.
        std::filesystem::remove(victim);
        std::filesystem::rename(victim.string() + ".old", victim);
    }
}

INSTANTIATE_TEST_SUITE_P(Resolvers, DeviceRootTest,
                         ::testing::Values(DeviceRoot::Resolver::Kernel, DeviceRoot::Resolver::StepByStep),
                         [](const auto &info) {
                             // Becomes the end of each test's name, so a failure tells which
                             // resolver it was.
                             return info.param == DeviceRoot::Resolver::Kernel ? "Kernel" : "StepByStep";
                         });

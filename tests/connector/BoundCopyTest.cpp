// Song copies bound to their run's folder: written below it and nowhere
// else, never through a link, and refused with one answer once the folder
// is gone or replaced.
#include "ConnectorTest.h"

#include <sys/stat.h>

#include <fstream>

#include "channel/Channel.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1048576;

// A running connector with an iPad attached whose reads wait readDelayMs.
template <int readDelayMs>
class BoundCopyOf : public ConnectorTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startConnector());
        ASSERT_TRUE(attachIPad("ipad", iPad(readDelayMs)));
        fs::create_directories(root / "elsewhere");
    }

    // The outcome of the one reply received since the stand-in was cleared.
    std::optional<channel::CopyAnswer> answer() const
    {
        const auto messages = mainWindow->rawMessages();
        if (messages.size() != 1)
            return std::nullopt;
        return channel::copyAnswerOf(messages.front());
    }

    bool nothingElsewhere() const { return fs::is_empty(root / "elsewhere"); }
};
using BoundCopy = BoundCopyOf<0>;
// Every chunk read waits this long, so what a test does once a copy has
// begun happens while it runs.
using SlowBoundCopy = BoundCopyOf<250>;

TEST_F(BoundCopy, LinkOnTheWayFailsTheSongAndNothingIsWrittenOutsideTheFolder)
{
    writeDeviceFile("ipad", "/song.mp3", "song");
    fs::create_directory_symlink(root / "elsewhere", outFolder / "Nordlys");
    fs::create_directories(outFolder / "Band");
    fs::create_directory_symlink(root / "elsewhere", outFolder / "Band" / "Album");
    const channel::CopyBinding binding = bindingTo(outFolder);
    for (const fs::path &local : {outFolder / "Nordlys" / "song.mp3", outFolder / "Band" / "Album" / "song.mp3"}) {
        SCOPED_TRACE(local);
        mainWindow->clear();
        EXPECT_EQ(copySong("/song.mp3", local, binding), 0);
        EXPECT_EQ(answer(), (channel::CopyAnswer{channel::CopyResult::CannotWrite,
                                                 local.string() + ": a link is in the way"}));
    }
    EXPECT_TRUE(nothingElsewhere());
}

// A folder the run made, swapped for a link between two of its songs.
TEST_F(BoundCopy, FolderSwappedForALinkBetweenSongsLeadsNowhereElse)
{
    writeDeviceFile("ipad", "/song.mp3", "song");
    fs::create_directories(outFolder / "Band");
    const channel::CopyBinding binding = bindingTo(outFolder);
    ASSERT_EQ(copySong("/song.mp3", outFolder / "Band" / "one.mp3", binding), 0);
    ASSERT_TRUE(fileHolds(outFolder / "Band" / "one.mp3", "song"));

    fs::rename(outFolder / "Band", root / "Band moved");
    fs::create_directory_symlink(root / "elsewhere", outFolder / "Band");
    mainWindow->clear();
    EXPECT_EQ(copySong("/song.mp3", outFolder / "Band" / "two.mp3", binding), 0);
    ASSERT_TRUE(answer());
    EXPECT_EQ(answer()->result, channel::CopyResult::CannotWrite);
    EXPECT_TRUE(nothingElsewhere());
}

// The run's folder may be named through a link; once it is gone or another
// has its name, every song is refused with one answer, and nothing makes it
// again.
TEST_F(BoundCopy, RunFolderGoneOrReplacedIsUnusableAndNeverMadeAgain)
{
    writeDeviceFile("ipad", "/song.mp3", "song");
    fs::create_directory_symlink(outFolder, root / "Music");
    const channel::CopyBinding binding = bindingTo(root / "Music");
    ASSERT_EQ(copySong("/song.mp3", root / "Music" / "one.mp3", binding), 0);
    EXPECT_TRUE(fileHolds(outFolder / "one.mp3", "song"));

    fs::rename(outFolder, root / "out moved");
    mainWindow->clear();
    EXPECT_EQ(copySong("/song.mp3", root / "Music" / "two.mp3", binding), 0);
    EXPECT_EQ(answer(), (channel::CopyAnswer{channel::CopyResult::FolderUnusable,
                                             (root / "Music").string() + ": the folder has gone"}));
    EXPECT_FALSE(fs::exists(outFolder));

    fs::create_directories(outFolder);
    mainWindow->clear();
    EXPECT_EQ(copySong("/song.mp3", root / "Music" / "two.mp3", binding), 0);
    EXPECT_EQ(answer(), (channel::CopyAnswer{channel::CopyResult::FolderUnusable,
                                             (root / "Music").string() + ": the folder was replaced by another"}));
    EXPECT_TRUE(fs::is_empty(outFolder));
}

// Removed while a song is written into it: that song is refused as the
// folder is, not with the words of the write that failed.
TEST_F(SlowBoundCopy, RunFolderRemovedDuringACopyIsUnusable)
{
    writeDeviceFile("ipad", "/long.mp3", pattern(3 * kMiB));
    auto request = copySongLater("/long.mp3", outFolder / "long.mp3", bindingTo(outFolder));
    ASSERT_TRUE(waitUntil([&] { return testsupport::beingWritten(outFolder / "long.mp3"); }));
    fs::remove_all(outFolder);
    EXPECT_EQ(request.get(), 0);
    EXPECT_EQ(answer(), (channel::CopyAnswer{channel::CopyResult::FolderUnusable,
                                             outFolder.string() + ": the folder has gone"}));
    EXPECT_FALSE(fs::exists(outFolder));
}

// A link or fifo put in place of the temporary file while the song is
// written never takes the song's name: the file written does, or nothing.
TEST_F(SlowBoundCopy, TemporaryFileReplacedDuringTheCopyIsNeverPublished)
{
    const std::string song = pattern(3 * kMiB);
    writeDeviceFile("ipad", "/long.mp3", song);
    std::ofstream(root / "elsewhere" / "big") << "outside";
    enum class Swap { MoveAndLink, LinkOver, FifoOver };
    struct Case {
        const char *name;
        Swap swap;
        bool published;
    };
    const Case cases[] = {
        {"moved away, a link in its place", Swap::MoveAndLink, true},
        {"a link over it", Swap::LinkOver, false},
        {"a fifo over it", Swap::FifoOver, false},
    };
    for (const auto &[name, swap, published] : cases) {
        SCOPED_TRACE(name);
        const fs::path local = outFolder / (std::string(name) + ".mp3");
        mainWindow->clear();
        auto request = copySongLater("/long.mp3", local, bindingTo(outFolder));
        ASSERT_TRUE(waitUntil([&] { return testsupport::beingWritten(local); }));
        fs::path temporary;
        for (const auto &entry : fs::directory_iterator(outFolder))
            if (entry.path().filename().string().starts_with("." + local.filename().string() + ".part-"))
                temporary = entry.path();
        const fs::path placed = root / "placed";
        switch (swap) {
        case Swap::MoveAndLink:
            fs::rename(temporary, root / "moved.part");
            fs::create_symlink(root / "elsewhere" / "big", temporary);
            break;
        case Swap::LinkOver:
            fs::create_symlink(root / "elsewhere" / "big", placed);
            fs::rename(placed, temporary);
            break;
        case Swap::FifoOver:
            ASSERT_EQ(::mkfifo(placed.c_str(), 0600), 0);
            fs::rename(placed, temporary);
            break;
        }
        EXPECT_EQ(request.get(), 0);
        ASSERT_TRUE(answer());
        if (published) {
            EXPECT_EQ(answer()->result, channel::CopyResult::Copied);
            EXPECT_TRUE(fileHolds(local, song));
        } else {
            EXPECT_EQ(*answer(), (channel::CopyAnswer{channel::CopyResult::CannotWrite,
                                                      local.string() + ": its temporary file was replaced by another "
                                                                       "while it was written"}));
            EXPECT_FALSE(fs::exists(fs::symlink_status(local)));
        }
        EXPECT_TRUE(fileHolds(root / "elsewhere" / "big", "outside"));
        fs::remove(temporary);
    }
}

} // namespace

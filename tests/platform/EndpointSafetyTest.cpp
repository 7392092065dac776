/*
 * Tests what the socket behind a window lets in, and which folder may hold such sockets. The frame
 * tests find the socket file with windowPath and write raw bytes to it, because sendCopyData would
 * only ever send well-formed frames. Damaged frames and those of another user must get no answer
 * and never reach the window procedure, while a good frame is served even in pieces. The folder
 * tests point the environment at folders in various states and check that windows are made only in
 * a private one of the user's own.
 */
#include "MessageTestSupport.h"
#include "platform/Frame.h"
#include "platform/RuntimeFolder.h"

#include <atomic>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

using namespace platform;

namespace {

constexpr uid_t kNobody = 65534;

// The result of encodeFrame is dereferenced unchecked, so data must be something it accepts; the
// longest passed here is kMaxFrameData bytes.
std::string goodFrame(std::uint32_t message = WM_COPYDATA, const std::string &data = "hello")
{
    Frame frame;
    frame.message = message;
    frame.data = data;
    return *encodeFrame(frame);
}

// Overwrites four bytes in place, lowest byte first: 3 becomes 03 00 00 00. The string must
// already reach to offset + 4.
void putU32(std::string &bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// A frame whose header claims cbData bytes while bytesSent bytes really follow. It starts from a
// frame without data and overwrites the length at offset 32, so the two can differ.
std::string withCbData(std::uint32_t message, std::uint32_t cbData, std::size_t bytesSent)
{
    std::string bytes = goodFrame(message, "");
    putU32(bytes, 32, cbData);
    return bytes + std::string(bytesSent, 'z');
}

// The one window file of this class and title.
std::string windowPath(const std::filesystem::path &runtime, std::string_view className, std::string_view title)
{
    // The window must exist by now, as the iterator throws when the folder is missing. Names with
    // a leading dot are passed over.
    for (const auto &entry :
         std::filesystem::directory_iterator(runtime / runtimefolder::windowFolderName(className, title)))
        if (!entry.path().filename().string().starts_with('.'))
            return entry.path();
    return {};
}

// Returns a descriptor the caller closes, or -1. It also runs in the forked child of OtherUsers,
// so it must not allocate memory.
int connectTo(const std::string &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds, so the zeroed address stays terminated; a
    // longer path would be cut.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Writes the pieces (the receiver may see them one at a time), ends the
// sending half, and returns all the receiver wrote back before closing.
std::string exchange(const std::string &path, const std::vector<std::string> &pieces)
{
    const int fd = connectTo(path);
    // Not the empty string, which RefusedFrames expects: a failed connection must not pass for a
    // silent refusal.
    if (fd < 0)
        return "no connection";
    for (const auto &piece : pieces) {
        // The receiver may refuse and close before all is written. MSG_NOSIGNAL turns that into an
        // error instead of a SIGPIPE that would end the test program, and whatever was answered is
        // still read below.
        if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[64];
    // Each wait is limited to a minute, so a receiver that never closes cannot hang the test.
    for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, 60000) > 0;) {
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return reply;
}

// The name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores.
struct BadFrame {
    const char *name;
    std::string bytes;
};

class RefusedFrames : public MessageTest, public testing::WithParamInterface<BadFrame> {};

TEST_P(RefusedFrames, AreDroppedWithoutAnswerAndTheNextGoodOneIsServed)
{
    // Atomic because the procedure counts on the window's thread. It returns the new count, so the
    // 1 that the good send gets back proves that no call came before it.
    std::atomic<int> calls{0};
    WindowThread window("Safe", "window", [&](auto, auto, auto, auto) { return std::intptr_t{++calls}; });
    const std::string path = windowPath(runtimeFolder(), "Safe", "window");

    EXPECT_EQ(exchange(path, {GetParam().bytes}), "");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(sendCopyData(window.handle(), 0, 0, "good"), 1);
}

// The short frames are cut off in the header or after 2 of the 5 bytes of "hello"; the receiver
// learns that no more will come from the closed sending half. The two with excessive lengths send
// only 200 bytes, so the claim alone must be refused. In DataOnAnotherMessage the length is true,
// 3 claimed and 3 sent, and only the message may not carry data.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFrames,
    testing::Values(BadFrame{"Nothing", ""}, BadFrame{"ShortHeader", goodFrame().substr(0, 20)},
                    BadFrame{"ShortData", goodFrame().substr(0, kFrameHeaderBytes + 2)},
                    BadFrame{"Garbage", std::string(100, '\x7f')},
                    BadFrame{"WrongMagic", "CVK2" + goodFrame().substr(4)},
                    BadFrame{"OneByteTooLong", withCbData(WM_COPYDATA, kMaxFrameData + 1, 200)},
                    BadFrame{"HugeLength", withCbData(WM_COPYDATA, 0xFFFFFFFF, 200)},
                    BadFrame{"DataOnAnotherMessage", withCbData(WM_DESTROY, 3, 3)}),
    [](const auto &info) { return std::string(info.param.name); });

using GoodFrames = MessageTest;

TEST_F(GoodFrames, AreServedWhetherTheyArriveWholeOrInPieces)
{
    // Answers with the length it was given, so the expected reply shows that the whole of the
    // largest allowed frame arrived.
    WindowThread window("Safe", "window", [](auto, auto, auto, std::intptr_t lParam) {
        return static_cast<std::intptr_t>(reinterpret_cast<const CopyDataStruct *>(lParam)->cbData);
    });
    const std::string path = windowPath(runtimeFolder(), "Safe", "window");
    const std::string frame = goodFrame(WM_COPYDATA, std::string(kMaxFrameData, 'd'));
    const auto expected = encodeReply(static_cast<std::int64_t>(kMaxFrameData));
    const std::string reply(expected.begin(), expected.end());

    EXPECT_EQ(exchange(path, {frame}), reply);
    // The first cut falls inside the four-byte magic; the second piece, bytes 3 to 42, holds the
    // length field at 32 to 35.
    EXPECT_EQ(exchange(path, {frame.substr(0, 3), frame.substr(3, 40), frame.substr(43)}), reply);
}

using OtherUsers = MessageTest;

TEST_F(OtherUsers, AreRefusedEvenWhenTheyReachTheSocket)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    std::atomic<int> calls{0};
    WindowThread window("Safe", "window", [&](auto, auto, auto, auto) { return std::intptr_t{++calls}; });
    const std::string path = windowPath(runtimeFolder(), "Safe", "window");

    // Open the way to the socket, which the private folder would otherwise
    // bar, so that only the peer check stands between the two users.
    const auto windowFolder = std::filesystem::path(path).parent_path();
    ASSERT_EQ(::chmod(runtimeFolder().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(windowFolder.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0777), 0);

    // Built before the fork, as the child may not allocate.
    const std::string frame = goodFrame();
    const pid_t child = ::fork();
    // The groups are given up before the user, since after setuid the child would no longer have
    // the right to change them.
    if (child == 0) {
        // Only async-signal-safe calls from here: the parent has threads.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(10);
        const int fd = connectTo(path);
        if (fd < 0)
            ::_exit(11);
        if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) < 0)
            ::_exit(0); // refused before the frame was even written
        // Closing without a byte and a read error both count as refused; only received bytes give
        // 12.
        char reply[8];
        ::_exit(::read(fd, reply, sizeof reply) > 0 ? 12 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Private again before the last send, as an endpoint folder has to be.
    ASSERT_EQ(::chmod(runtimeFolder().c_str(), 0700), 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not become nobody, 11: no connection, 12: was answered";
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(sendCopyData(window.handle(), 0, 0, "ours"), 1);
}

enum class FolderState { Missing, Private, OpenToOthers, SymbolicLink, RegularFile, OtherOwner };

struct FolderCase {
    const char *name;
    FolderState state;
    bool usable;
};

class EndpointFolder : public MessageTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(EndpointFolder, IsUsedOnlyWhenPrivateAndOurs)
{
    const auto &c = GetParam();
    if (c.state == FolderState::OtherOwner && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder away";
    const auto folder = runtimeFolder() / "endpoints";
    const auto real = runtimeFolder() / "real";
    switch (c.state) {
    // Nothing is made here: the folder has to be created by the code under test, and the mode
    // check at the end covers it too.
    case FolderState::Missing: break;
    case FolderState::Private:
        // The mode is set separately because create_directory applies the umask.
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0700);
        break;
    case FolderState::OpenToOthers:
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0755);
        break;
    case FolderState::SymbolicLink:
        // The folder behind the link is itself private, so the link alone is the reason to refuse.
        std::filesystem::create_directory(real);
        ::chmod(real.c_str(), 0700);
        std::filesystem::create_directory_symlink(real, folder);
        break;
    case FolderState::RegularFile: std::ofstream(folder) << "x"; break;
    case FolderState::OtherOwner:
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0700);
        // The mode stays 0700, so only the owner is wrong.
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        break;
    }
    ::setenv("CORVISK_RUNTIME_DIR", folder.c_str(), 1);

    EXPECT_EQ(runtimefolder::endpointFolder().has_value(), c.usable);
    const WindowHandle window = ownWindow("Class", "title", {});
    EXPECT_EQ(window != 0, c.usable);
    // For a refused folder both sides are 0: no window was made, and none is found.
    EXPECT_EQ(findWindow("Class", "title"), window);
    if (c.usable) {
        struct stat info {};
        // Uses lstat, so a link would show as itself and not as the folder it leads to.
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndpointFolder,
                         testing::Values(FolderCase{"Missing", FolderState::Missing, true},
                                         FolderCase{"Private", FolderState::Private, true},
                                         FolderCase{"OpenToOthers", FolderState::OpenToOthers, false},
                                         FolderCase{"SymbolicLink", FolderState::SymbolicLink, false},
                                         FolderCase{"RegularFile", FolderState::RegularFile, false},
                                         FolderCase{"OtherOwner", FolderState::OtherOwner, false}),
                         [](const auto &info) { return std::string(info.param.name); });

using DefaultEndpointFolder = MessageTest;

TEST_F(DefaultEndpointFolder, IsInTheUserRuntimeFolder)
{
    const char *saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because the setenv below may invalidate the text that getenv returned; afterwards
    // saved only tells whether the variable was set at all.
    const std::string previous = saved ? saved : "";
    ::unsetenv("CORVISK_RUNTIME_DIR");
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder().c_str(), 1);
    EXPECT_EQ(runtimefolder::endpointFolder(), (runtimeFolder() / "olvarn-corvisk").string());
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace

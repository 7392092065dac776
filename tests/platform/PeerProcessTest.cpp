#include "MessageTestSupport.h"
#include "PeerNames.h"
#include "platform/RuntimeFolder.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace platform;

namespace {

// The peer program, started with the test's environment (and so its
// runtime folder).
class Peer {
public:
    explicit Peer(const char *mode) : Peer({PEER_PROCESS, mode}) {}
    explicit Peer(std::vector<std::string> arguments)
    {
        std::vector<char *> argv;
        for (auto &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
    }
    ~Peer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // The exit status, once the peer has ended.
    int wait()
    {
        int status = 0;
        ::waitpid(std::exchange(pid_, -1), &status, 0);
        return status;
    }

private:
    pid_t pid_ = -1;
};

class PeerProcess : public MessageTest {
protected:
    // Waits until the peer's window can be found.
    WindowHandle peerWindow()
    {
        WindowHandle window = 0;
        pumpUntil([&] { return (window = findWindow(kPeerClass, kPeerTitle)) != 0; });
        return window;
    }
    bool windowFilesLeft() const
    {
        const auto folder = runtimeFolder() / runtimefolder::windowFolderName(kPeerClass, kPeerTitle);
        return std::filesystem::exists(folder) && !std::filesystem::is_empty(folder);
    }
};

TEST_F(PeerProcess, AnswersWhileWeWaitAndEndsOnTheStopMessage)
{
    std::vector<std::string> received;
    ownWindow(kTestClass, kTestTitle, [&](auto, std::uint32_t message, auto, std::intptr_t lParam) {
        if (message == WM_COPYDATA)
            received.push_back(copyDataText(lParam));
        return std::intptr_t{100};
    });
    Peer peer("answer");
    ASSERT_GT(peer.pid(), 0);
    const WindowHandle window = peerWindow();
    ASSERT_NE(window, 0u);

    // The peer's message to us arrives while this thread waits in its send.
    EXPECT_EQ(sendCopyData(window, 0, 0, "one"), 101);
    EXPECT_EQ(sendCopyData(window, 0, 0, "two"), 101);
    EXPECT_EQ(received, (std::vector<std::string>{"echo:one", "echo:two"}));

    for (int sends = 0; findWindow(kPeerClass, kPeerTitle) != 0 && sends < 1000; ++sends)
        sendMessage(findWindow(kPeerClass, kPeerTitle), WM_DESTROY, 1, 1);
    const int status = peer.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
    EXPECT_FALSE(windowFilesLeft());
}

TEST_F(PeerProcess, ReceiverDyingDuringTheSendFailsTheSend)
{
    Peer peer("die");
    const WindowHandle window = peerWindow();
    ASSERT_NE(window, 0u);

    EXPECT_EQ(sendCopyData(window, 0, 0, "anyone there?"), std::nullopt);
    const int status = peer.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    // The dead window's file is left behind; the next lookup clears it.
    EXPECT_TRUE(windowFilesLeft());
    EXPECT_EQ(findWindow(kPeerClass, kPeerTitle), 0u);
    EXPECT_FALSE(windowFilesLeft());
    EXPECT_EQ(sendMessage(window, 0x400, 0, 0), std::nullopt);
}

TEST_F(PeerProcess, AnUnfinishedWindowFileOfADeadProcessWithItsProcessIdDoesNotKeepItsWindowFromBeingMade)
{
    // A process killed while making its window leaves its unfinished file;
    // a later process that is given the same id must still make its own.
    const auto folder = runtimeFolder() / runtimefolder::windowFolderName(kPeerClass, kPeerTitle);
    Peer peer({"/bin/sh", "-c", R"(mkdir -m 700 "$1" && : > "$1/.new-$$-0" && exec "$2" answer)", "sh",
               folder.string(), PEER_PROCESS});
    ASSERT_GT(peer.pid(), 0);

    EXPECT_NE(peerWindow(), 0u);
}

} // namespace

/*
 * Checks finding windows and sending them messages within one process, together with the socket
 * files that stand for windows in the runtime folder. Some windows belong to the test's own thread
 * and others run a message loop on a thread of their own. A send to such a thread waits for the
 * procedure there and returns its result, or nothing when the message was not delivered. Joining a
 * window thread gives the code its loop ended with, and what the procedure recorded may be read
 * only after that.
 */
#include "MessageTestSupport.h"
#include "platform/Frame.h"
#include "platform/RuntimeFolder.h"

#include <atomic>
#include <barrier>
#include <fstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>

using namespace platform;

namespace {

// One message as the procedure saw it. The bytes are copied, because the record behind lParam is
// only there during the call. For WM_COPYDATA lParam stays 0 here, as it is then an address and
// not a number to compare.
struct Received {
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::uintptr_t dwData = 0;
    std::string bytes;
    bool nulAfterData = false;
};

using WindowMessages = MessageTest;

TEST_F(WindowMessages, SendCarriesEverythingAndReturnsTheProcedureResult)
{
    std::vector<Received> received; // touched by the window thread until join
    WindowThread window("Class", "Title", [&](WindowHandle, std::uint32_t message, std::uintptr_t wParam,
                                              std::intptr_t lParam) -> std::intptr_t {
        Received r{message, wParam, 0, 0, {}, false};
        if (message == WM_COPYDATA) {
            const auto *record = reinterpret_cast<const CopyDataStruct *>(lParam);
            r.dwData = record->dwData;
            // Taken by length, since the data may itself contain zeros.
            r.bytes.assign(static_cast<const char *>(record->lpData), record->cbData);
            // Looks one byte past cbData. Receivers that treat the data as a C string rely on this
            // zero, which the length does not count.
            r.nulAfterData = static_cast<const char *>(record->lpData)[record->cbData] == '\0';
        } else {
            r.lParam = lParam;
        }
        received.push_back(r);
        if (message == WM_DESTROY)
            postQuitMessage(9);
        // Numbers the answers: the third message received returns -3000. This shows the order of
        // arrival and that a negative result comes back whole.
        return static_cast<std::intptr_t>(received.size()) * -1000;
    });
    ASSERT_NE(window.handle(), 0u);
    const WindowHandle found = findWindow("Class", "Title");
    EXPECT_EQ(found, window.handle());

    const std::string full(kMaxFrameData, 'x');
    // The explicit length keeps both zeros, which a plain literal would lose.
    EXPECT_EQ(sendCopyData(found, 77, 5, std::string("6\0\0", 3)), -1000);
    EXPECT_EQ(sendCopyData(found, 0, 0, "no nul here"), -2000);
    EXPECT_EQ(sendCopyData(found, 0, 0, ""), -3000);
    EXPECT_EQ(sendCopyData(found, 0, 0, full), -4000);
    EXPECT_EQ(sendCopyData(found, 0, 0, full + "y"), std::nullopt); // over the frame limit, never sent
    EXPECT_EQ(sendMessage(found, WM_COPYDATA, 0, 0), std::nullopt);  // no record
    // Answer number five, although two more sends came before it: those two never reached the
    // procedure.
    EXPECT_EQ(sendMessage(found, 0x0406, 42, -7), -5000);
    // The quit code ends the loop only after this message, so the sender still gets its answer.
    EXPECT_EQ(sendMessage(found, WM_DESTROY, 1, 1), -6000);
    EXPECT_EQ(window.join(), 9);

    // Stops here on a wrong count, because the lines below index up to 5.
    ASSERT_EQ(received.size(), 6u);
    EXPECT_EQ(received[0].message, WM_COPYDATA);
    EXPECT_EQ(received[0].wParam, 77u);
    EXPECT_EQ(received[0].dwData, 5u);
    EXPECT_EQ(received[0].bytes, std::string("6\0\0", 3));
    EXPECT_EQ(received[1].bytes, "no nul here");
    for (int i : {0, 1, 2, 3})
        EXPECT_TRUE(received[i].nulAfterData) << i;
    EXPECT_EQ(received[2].bytes, "");
    EXPECT_EQ(received[3].bytes, full);
    EXPECT_EQ(received[4].message, 0x0406u);
    EXPECT_EQ(received[4].wParam, 42u);
    EXPECT_EQ(received[4].lParam, -7);
    EXPECT_EQ(received[5].message, WM_DESTROY);
    EXPECT_EQ(received[5].lParam, 1);

    // The window went with its thread.
    EXPECT_EQ(findWindow("Class", "Title"), 0u);
    // The handle outlives its window; using it then fails the send instead of waiting.
    EXPECT_EQ(sendMessage(found, 0x400, 0, 0), std::nullopt);
    EXPECT_EQ(sendMessage(0, 0x400, 0, 0), std::nullopt);
}

TEST_F(WindowMessages, LookupMatchesClassAndTitleExactly)
{
    const auto procedure = [](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) { return std::intptr_t{1}; };
    // Joined with a plus sign, this class and title and those of the next window would both read
    // "a+b+c", so the two must be kept apart some other way.
    const WindowHandle a = ownWindow("a+b", "c", procedure);
    const WindowHandle b = ownWindow("a", "b+c", procedure);
    // Used directly as a path, these names would lead out of the runtime folder.
    const WindowHandle slash = ownWindow("../x", "/", procedure);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(slash, 0u);
    EXPECT_EQ(findWindow("a+b", "c"), a);
    EXPECT_EQ(findWindow("a", "b+c"), b);
    EXPECT_EQ(findWindow("../x", "/"), slash);
    // Unlike the names in settings files, window names must match in case.
    EXPECT_EQ(findWindow("A+B", "c"), 0u);
    EXPECT_EQ(findWindow("a+b", ""), 0u);
    EXPECT_TRUE(destroyWindow(a));
    // The first call used up the handle.
    EXPECT_FALSE(destroyWindow(a));
    EXPECT_EQ(findWindow("a+b", "c"), 0u);
    EXPECT_EQ(findWindow("a", "b+c"), b);
}

// Uses the id both as the answer and as the quit code, so that sends and joins show which window
// was reached.
std::intptr_t quitOnDestroy(int id, std::uint32_t message)
{
    if (message == WM_DESTROY)
        postQuitMessage(id);
    return id;
}

TEST_F(WindowMessages, SeveralWindowsShareANameAndTheStopLoopEndsThemAll)
{
    WindowThread first("Same", "Name", [](auto, std::uint32_t message, auto, auto) { return quitOnDestroy(1, message); });
    WindowThread second("Same", "Name", [](auto, std::uint32_t message, auto, auto) { return quitOnDestroy(2, message); });
    ASSERT_NE(first.handle(), second.handle());
    EXPECT_EQ(findWindow("Same", "Name"), second.handle()); // the newest

    // As the main window stops connectors: send until no window is left. A
    // window that is just going may fail a send; it is never found again.
    std::vector<std::intptr_t> answers;
    // Looks the window up again on each pass, as every stop message can change which one is found.
    for (WindowHandle window; (window = findWindow("Same", "Name")) != 0 && answers.size() < 1000;)
        if (const auto answer = sendMessage(window, WM_DESTROY, 1, 1))
            answers.push_back(*answer);
    // Each window answers once, the newer one first.
    EXPECT_EQ(answers, (std::vector<std::intptr_t>{2, 1}));
    EXPECT_EQ(second.join(), 2);
    EXPECT_EQ(first.join(), 1);
}

// A socket file nobody listens on, as a process that died leaves it.
void leaveStaleSocket(const std::filesystem::path &path)
{
    // Closing a bound socket does not remove its file, and as nothing ever listened on it,
    // connecting is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts out zeroed and one byte is left over, so the path stays terminated.
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
}

// Gives the id of a child that has ended and been waited for, so it no longer names a process.
pid_t deadProcessId()
{
    const pid_t child = ::fork();
    // _exit skips the exit handlers and buffered output that the child copied from the test.
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(WindowMessages, StaleFilesAreIgnoredAndRemoved)
{
    const auto folder = runtimeFolder() / runtimefolder::windowFolderName("Stale", "Window");
    const WindowHandle live = ownWindow("Stale", "Window", {});
    ASSERT_NE(live, 0u);
    // Names that sort after the live window's, so they are tried first.
    const auto newest = folder / "ffffffffffffffff-1-1";
    // The number in the name is the maker's process id. This one is dead, while the next file
    // carries our own and so belongs to a living process.
    const auto abandoned = folder / (".new-" + std::to_string(deadProcessId()) + "-0");
    const auto inTheMaking = folder / (".new-" + std::to_string(::getpid()) + "-99");
    leaveStaleSocket(newest);
    leaveStaleSocket(abandoned);
    leaveStaleSocket(inTheMaking);
    // An ordinary file whose name sorts last of all; the lookup has to get past it to reach the
    // live window.
    std::ofstream(folder / "fffffffffffffffff-not-a-socket") << "x";

    EXPECT_EQ(findWindow("Stale", "Window"), live);
    EXPECT_FALSE(std::filesystem::exists(newest));
    EXPECT_FALSE(std::filesystem::exists(abandoned));
    EXPECT_TRUE(std::filesystem::exists(inTheMaking)); // its maker may still rename it

    // Now without a live window: a lookup that finds nothing must clear the stale file as well.
    leaveStaleSocket(newest);
    ASSERT_TRUE(destroyWindow(live));
    EXPECT_EQ(findWindow("Stale", "Window"), 0u);
    EXPECT_FALSE(std::filesystem::exists(newest));
}

} // namespace

#pragma once

// Windows-style windows and synchronous messages between threads and
// processes of one user.
//
// A window is an endpoint: a Unix stream socket in a private per-user folder
// ($XDG_RUNTIME_DIR/olvarn-corvisk/, else /tmp/olvarn-corvisk-<uid>/, mode
// 0700, or $CORVISK_RUNTIME_DIR when set, which tests use to keep apart), one
// socket file per window in a sub-folder named after its class and title.
// The wire format is described in Frame.h.
//
// Threading: a window belongs to the thread that registered it. Its procedure
// is only ever called on that thread, from one of these calls made there:
// runMessageLoop, pumpMessages, and sendMessage (a thread waiting in its own
// send serves messages sent to its windows meanwhile, nested, so two threads
// sending to each other at the same moment do not deadlock). A thread without
// windows just waits in a send. Posted tasks run only in runMessageLoop.
//
// Rules kept:
//  1. sendMessage returns only after the receiver's procedure returned, with
//     its return value; it fails (no value) when the window is gone, when the
//     receiver refuses the frame, or when the receiver dies meanwhile.
//  2. see "Threading" above.
//  3. a procedure may call deferMessage() and return: the message stays
//     queued in its place and its sender keeps waiting. It is offered again,
//     oldest first, once another message or task of this thread has been
//     handled. Newer messages are offered meanwhile.
//  4. several windows may share class and title; findWindow returns a live
//     one (the newest) and removes the files of dead ones.
//  5. only peers of our own user id are served or sent to.
//  6. a peer has a few seconds to send its whole frame, else it is dropped;
//     when no descriptor is left to accept with, accepting rests briefly
//     instead of spinning. messageDescriptor() turns readable for these
//     timers too, so a GUI loop needs no timer of its own.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {

class TaskQueue;

using WindowHandle = std::uintptr_t; // 0: no window

inline constexpr std::uint32_t WM_DESTROY = 2;
inline constexpr std::uint32_t WM_COPYDATA = 0x4A;
// Message numbers from here on are the application's own. They may carry a
// text (sendTextMessage), so that a text never travels as a pointer.
inline constexpr std::uint32_t WM_USER = 0x0400;

// Whether a message of this number may carry data: WM_COPYDATA and the
// application's own messages, never a system message such as WM_DESTROY.
constexpr bool mayCarryData(std::uint32_t message)
{
    return message == WM_COPYDATA || message >= WM_USER;
}

// What lParam of WM_COPYDATA points at. On the receiving side it and the
// bytes live only during the procedure call; lpData is always followed by a
// NUL byte not counted in cbData, so reading a text up to its NUL never runs
// past the data.
struct CopyDataStruct {
    std::uintptr_t dwData = 0;
    std::uint32_t cbData = 0;
    const void *lpData = nullptr;
};

using WindowProcedure =
    std::function<std::intptr_t(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam)>;

// Creates a window of the calling thread. 0 when the endpoint folder is not
// safe to use or the socket cannot be made.
WindowHandle registerWindow(std::string_view className, std::string_view title, WindowProcedure procedure);

// Removes a window of the calling thread: its file goes, and senders whose
// messages it had not answered yet get a failure. False for a window of
// another thread or one that is gone. Windows still registered when their
// thread ends are destroyed then.
bool destroyWindow(WindowHandle window);

// A live window with this class and title (of any process of this user), or
// 0. Thread-safe. The same window always yields the same handle.
WindowHandle findWindow(std::string_view className, std::string_view title);

// Whether window (a handle findWindow or registerWindow gave) still answers:
// false once its process or thread has removed it or died. Thread-safe.
bool windowExists(WindowHandle window);

// Sends a message and waits for the procedure's return value. For
// WM_COPYDATA, lParam points at a CopyDataStruct whose bytes (at most 64 KiB
// less 36) are copied into the message; other messages carry wParam and
// lParam as plain numbers. Any thread.
std::optional<std::intptr_t> sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam);

// sendMessage that gives up (no value) when no answer came within timeout;
// the receiver may still handle the message afterwards.
std::optional<std::intptr_t> sendMessageWithin(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                               std::intptr_t lParam, std::chrono::milliseconds timeout);

// WM_COPYDATA with the given bytes (cbData = bytes.size()).
std::optional<std::intptr_t> sendCopyData(WindowHandle window, std::uintptr_t wParam, std::uintptr_t dwData,
                                          std::string_view bytes);

// Sends an application message (message >= WM_USER) that carries text; its
// procedure reads the text with currentMessageText(). wParam and lParam
// travel as plain numbers. Fails (no value) for other message numbers and
// texts over 64 KiB less 37.
std::optional<std::intptr_t> sendTextMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                             std::intptr_t lParam, std::string_view text);

// Called by a window procedure: the text carried by the application message
// being handled, valid during the call; nothing when it carries none (a
// plain number sent by another program stays a number). Always nothing for
// WM_COPYDATA, whose bytes lParam gives.
std::optional<std::string_view> currentMessageText();

// Called by a window procedure: do not answer the message being handled now,
// offer it again later (rule 3). The procedure's return value is then unused.
void deferMessage();

// Serves what is pending for the calling thread's windows without waiting:
// reads what has arrived and calls procedures, nested if need be. Returns
// whether a procedure was called. Does not run posted tasks.
bool pumpMessages();

// A descriptor that becomes readable when pumpMessages() has work (for a
// socket notifier of a GUI loop); -1 while the thread has no windows. Owned
// by the layer; valid for the life of the thread.
int messageDescriptor();

// Runs the calling thread's loop: serves its windows and runs its posted
// tasks, waiting when there is nothing to do, until postQuitMessage is
// called on this thread; returns its code. Posted tasks run before waiting
// messages are served. Once quit is asked, nothing more is served or run by
// this loop.
int runMessageLoop();

// Makes the calling thread's runMessageLoop return with exitCode as soon as
// the handler running now returns.
void postQuitMessage(int exitCode);
// Whether postQuitMessage was called on this thread and its loop has not
// returned yet: long work in a handler may give up early.
bool quitPosted();

// Hands work to a thread's runMessageLoop from any thread.
class TaskPoster {
public:
    // Queues task to run on the loop's thread, after what was posted before.
    // False (and the task dropped) when that thread has ended. Thread-safe.
    bool post(std::function<void()> task) const;

    explicit TaskPoster(std::shared_ptr<TaskQueue> queue) : queue_(std::move(queue)) {}

private:
    std::shared_ptr<TaskQueue> queue_;
};

// The poster of the calling thread's loop. Copies may be kept and used from
// any thread.
TaskPoster currentThreadTaskPoster();

} // namespace platform

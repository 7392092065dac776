/*
 * Forwards the public window and message calls to the objects that do the work: the calling
 * thread's queue for registering, serving and looping, and the process-wide directory for lookups.
 * The sends do more: they pack their arguments into a Frame, refuse what a frame may not carry,
 * and hand it to sendFrame. What goes through ThreadMessageQueue::current() acts on the thread
 * that makes the call, so a window must be destroyed and served on the thread that registered it.
 */
#include "WindowMessages.h"

#include "MessageSender.h"
#include "ThreadMessageQueue.h"
#include "WindowDirectory.h"

namespace platform {

WindowHandle registerWindow(std::string_view className, std::string_view title, WindowProcedure procedure)
{
    return ThreadMessageQueue::current().registerWindow(className, title, std::move(procedure));
}

bool destroyWindow(WindowHandle window)
{
    return ThreadMessageQueue::current().destroyWindow(window);
}

WindowHandle findWindow(std::string_view className, std::string_view title)
{
    return WindowDirectory::instance().find(className, title);
}

bool windowExists(WindowHandle window)
{
    // Zero means no window and is answered here, without asking the directory.
    return window != 0 && WindowDirectory::instance().alive(window);
}

namespace {

// The frame of a message given as sendMessage takes it; nothing when its
// copy-data record is unusable.
std::optional<Frame> frameOf(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    Frame frame;
    frame.message = message;
    frame.wParam = wParam;
    if (message == WM_COPYDATA) {
        const auto *record = reinterpret_cast<const CopyDataStruct *>(lParam);
        // A null lpData is accepted when cbData is 0, since a record without bytes is still a
        // message; with a nonzero count it is refused.
        if (!record || (record->cbData > 0 && !record->lpData) || record->cbData > kMaxFrameData)
            return std::nullopt;
        // lParam is an address in this process and means nothing in another one, so it stays out
        // of the frame and the bytes it leads to are copied.
        frame.dwData = record->dwData;
        frame.data.assign(static_cast<const char *>(record->lpData), record->cbData);
    } else {
        frame.lParam = static_cast<std::uint64_t>(lParam);
    }
    return frame;
}

} // namespace

std::optional<std::intptr_t> sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam)
{
    const auto frame = frameOf(message, wParam, lParam);
    return frame ? sendFrame(window, *frame) : std::nullopt;
}

std::optional<std::intptr_t> sendMessageWithin(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                               std::intptr_t lParam, std::chrono::milliseconds timeout)
{
    const auto frame = frameOf(message, wParam, lParam);
    // The deadline is a point on the steady clock, so setting the system time does not move it.
    return frame ? sendFrame(window, *frame, std::chrono::steady_clock::now() + timeout) : std::nullopt;
}

std::optional<std::intptr_t> sendCopyData(WindowHandle window, std::uintptr_t wParam, std::uintptr_t dwData,
                                          std::string_view bytes)
{
    // Checked before the cast below, which would cut a size of 4 GiB or more down to its low 32
    // bits and could let it pass as a small one.
    if (bytes.size() > kMaxFrameData)
        return std::nullopt;
    const CopyDataStruct record{dwData, static_cast<std::uint32_t>(bytes.size()), bytes.data()};
    // A record on this stack is enough, because frameOf copies its bytes before the frame is sent.
    return sendMessage(window, WM_COPYDATA, wParam, reinterpret_cast<std::intptr_t>(&record));
}

std::optional<std::intptr_t> sendTextMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                             std::intptr_t lParam, std::string_view text)
{
    // The added NUL counts too, so the longest text is kMaxFrameData - 1 bytes.
    if (message == WM_COPYDATA || !mayCarryData(message) || text.size() + 1 > kMaxFrameData)
        return std::nullopt;
    Frame frame;
    frame.message = message;
    frame.wParam = wParam;
    frame.lParam = static_cast<std::uint64_t>(lParam);
    // The NUL makes even an empty text a text, unlike a frame without data.
    frame.data.assign(text);
    frame.data.push_back('\0');
    return sendFrame(window, frame);
}

std::optional<std::string_view> currentMessageText()
{
    return ThreadMessageQueue::current().currentText();
}

void deferMessage()
{
    ThreadMessageQueue::current().deferCurrent();
}

bool pumpMessages()
{
    return ThreadMessageQueue::current().pump();
}

int messageDescriptor()
{
    return ThreadMessageQueue::current().descriptor();
}

int runMessageLoop()
{
    return ThreadMessageQueue::current().runLoop();
}

void postQuitMessage(int exitCode)
{
    ThreadMessageQueue::current().postQuit(exitCode);
}

bool quitPosted()
{
    return ThreadMessageQueue::current().quitPosted();
}

TaskPoster currentThreadTaskPoster()
{
    // The poster shares ownership of the task queue, so the queue object lasts as long as a copy
    // of the poster does.
    return TaskPoster(ThreadMessageQueue::current().tasks());
}

} // namespace platform

// A second process for the window message tests. Its runtime folder comes
// from the environment of the test that starts it.
//   PeerProcess answer   a window that, for each WM_COPYDATA, sends "echo:"
//                        and the text to the test's window first (while the
//                        test still waits in its send) and returns that
//                        reply + 1; WM_DESTROY ends it with code 5.
//   PeerProcess die      a window that dies (code 3) as soon as a message
//                        arrives, before answering.

#include "PeerNames.h"
#include "platform/WindowMessages.h"

#include <string>
#include <string_view>
#include <unistd.h>

using namespace platform;

int main(int argc, char **argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "answer") {
        const WindowHandle test = findWindow(kTestClass, kTestTitle);
        registerWindow(kPeerClass, kPeerTitle,
                       [test](WindowHandle self, std::uint32_t message, std::uintptr_t, std::intptr_t lParam) {
                           if (message == WM_DESTROY) {
                               postQuitMessage(5);
                               return std::intptr_t{0};
                           }
                           if (message != WM_COPYDATA)
                               return std::intptr_t{0};
                           const auto *record = reinterpret_cast<const CopyDataStruct *>(lParam);
                           const std::string text = "echo:" + std::string(static_cast<const char *>(record->lpData));
                           const auto reply = sendCopyData(test, self, 0, text);
                           return reply ? *reply + 1 : std::intptr_t{-1};
                       });
        return runMessageLoop();
    }
    if (mode == "die") {
        registerWindow(kPeerClass, kPeerTitle, [](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
            ::_exit(3);
            return std::intptr_t{0};
        });
        return runMessageLoop();
    }
    return 2;
}

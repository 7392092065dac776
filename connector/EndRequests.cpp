/*
 * Keeps one flag for an end being asked for, which nothing here clears again; the main thread also
 * looks for a posted quit when it asks.
 */
#include "EndRequests.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/WindowMessages.h"

namespace {

// Often enough for a stop to feel immediate, rare enough to cost nothing.
constexpr auto kServeInterval = std::chrono::milliseconds(20);

std::atomic<bool> ended{false};
// Matches no running thread until markMainThread() is called, so nothing is pumped before that.
std::thread::id mainThread;
std::chrono::steady_clock::time_point lastServed{};

} // namespace

void markMainThread()
{
    mainThread = std::this_thread::get_id();
}

void noteEndRequested()
{
    ended = true;
}

bool endRequested()
{
    if (std::this_thread::get_id() == mainThread && !ended) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastServed >= kServeInterval) {
            // Set before pumping, so that a handler calling endRequested() meanwhile does not pump
            // again at once.
            lastServed = now;
            platform::pumpMessages();
            if (platform::quitPosted())
                ended = true;
        }
    }
    return ended;
}

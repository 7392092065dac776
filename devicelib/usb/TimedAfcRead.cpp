/*
 * Bounds a blocking AFC read by running it on a detached thread and waiting for the result with a
 * timeout. Thread and caller share a PendingRead, whose mutex decides who ends up owning the
 * client: the caller if the answer came in time, otherwise the reading thread.
 */
#include "TimedAfcRead.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "SigpipeGuard.h"
#include "UsbDevice.h"

namespace devicelib {

namespace {

// Shared by the caller and the reading thread; whichever is last frees it.
struct PendingRead {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false; // the caller gave up: the thread frees the client
    afc_error_t error = AFC_E_UNKNOWN_ERROR;
    std::uint32_t bytesRead = 0;
    std::vector<char> data; // never the caller's buffer, which may be reused after a give-up
};

} // namespace

TimedAfcRead readWithin(std::shared_ptr<UsbDevice> device, afc_client_t client, std::uint64_t handle, char *buffer,
                        std::uint32_t length, std::chrono::milliseconds timeout)
{
    auto pending = std::make_shared<PendingRead>();
    pending->data.resize(length);
    try {
        std::thread([pending, device = std::move(device), client, handle, length] {
            const SigpipeGuard guard;
            std::uint32_t got = 0;
            const afc_error_t error = afc_file_read(client, handle, pending->data.data(), length, &got);
            bool abandoned = false;
            {
                // done is set and abandoned read under one lock, and the caller does the reverse
                // under the same lock, so exactly one side keeps the client.
                const std::lock_guard lock(pending->mutex);
                pending->done = true;
                pending->error = error;
                pending->bytesRead = got;
                abandoned = pending->abandoned;
            }
            pending->finished.notify_one();
            if (abandoned)
                afc_client_free(client);
        }).detach();
    } catch (const std::system_error &) {
        // No thread was started, so this counts as answered and the client stays with the caller.
        return {true, AFC_E_NO_RESOURCES, 0};
    }
    std::unique_lock lock(pending->mutex);
    if (!pending->finished.wait_for(lock, timeout, [&] { return pending->done; })) {
        pending->abandoned = true;
        return {};
    }
    // If length is 4096 and 100 bytes arrived, 100 are copied; a failed read leaves buffer
    // untouched.
    if (pending->error == AFC_E_SUCCESS)
        std::memcpy(buffer, pending->data.data(), std::min(pending->bytesRead, length));
    return {true, pending->error, pending->bytesRead};
}

} // namespace devicelib

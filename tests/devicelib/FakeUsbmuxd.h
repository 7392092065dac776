#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include <plist/plist.h>

#include "platform/FileDescriptor.h"

// A stand-in for the usbmuxd daemon on a Unix socket of the test's own: it
// answers one client's Listen request and then sends the device events the
// test asks for, in usbmuxd's plist protocol. Test thread only.
class FakeUsbmuxd {
public:
    explicit FakeUsbmuxd(const std::filesystem::path &socketPath);

    // Waits for a client's Listen request and accepts it; false on timeout.
    bool acceptListener(std::chrono::seconds timeout = std::chrono::seconds(10));

    void attach(std::uint32_t deviceId, const std::string &udid, bool overUsb);
    void paired(std::uint32_t deviceId);
    void detach(std::uint32_t deviceId);

private:
    void send(plist_t message, std::uint32_t tag = 0);

    platform::FileDescriptor listening_;
    platform::FileDescriptor client_;
};

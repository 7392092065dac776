#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <plist/plist.h>

#include "FakeUsbmuxdDevice.h"
#include "platform/FileDescriptor.h"

// A stand-in for the usbmuxd daemon on a Unix socket of the test's own. It
// answers one client's Listen request with the device events the test asks
// for, in usbmuxd's plist protocol, and serves the other requests a client
// makes: the device list, pairing records, the host's id, and connections to
// a device's lockdownd and media file service, each answered by the stand-in
// device (FakeUsbmuxdDevice) on a thread of its own.
//
// Its methods are called from the test's threads, also from inside a device's
// readAnswer; the devices given to attach must outlive the stand-in.
class FakeUsbmuxd {
public:
    explicit FakeUsbmuxd(const std::filesystem::path &socketPath);
    ~FakeUsbmuxd();
    FakeUsbmuxd(const FakeUsbmuxd &) = delete;
    FakeUsbmuxd &operator=(const FakeUsbmuxd &) = delete;

    // Waits for a client's Listen request; false on timeout.
    bool acceptListener(std::chrono::seconds timeout = std::chrono::seconds(10));

    // A device that refuses every connection (no lockdownd).
    void attach(std::uint32_t deviceId, const std::string &udid, bool overUsb);
    // A device over USB whose services answer as device says.
    void attach(FakeUsbmuxdDevice &device);
    void paired(std::uint32_t deviceId);
    // Reports the device gone and, as an unplug does, closes the connections
    // to it; with closeConnections false they stay open, as for a packet
    // still under way when the cable went.
    void detach(std::uint32_t deviceId, bool closeConnections = true);
    // Closes the device's connections to its media file service, as an iPad
    // does after a few idle minutes; it stays attached and lockdownd answers.
    void dropFileConnections(std::uint32_t deviceId);

private:
    struct Attached {
        std::string udid;
        bool overUsb = true;
        FakeUsbmuxdDevice *device = nullptr;
        std::set<int> connections;
        std::set<int> fileConnections; // also in connections
    };

    void acceptClients();
    void serveClient(platform::FileDescriptor client);
    void serveDevicePort(int fd, std::uint32_t tag, std::uint32_t deviceId, std::uint16_t port);
    // The event that announces a device; a device list holds one per device.
    static plist_t attachedMessage(std::uint32_t deviceId, const Attached &attached);
    plist_t deviceList();
    plist_t pairRecord(const std::string &udid);
    void sendEvent(plist_t message);
    void addAttached(std::uint32_t deviceId, Attached attached);

    const std::filesystem::path socketPath_;
    platform::FileDescriptor listening_;
    platform::FileDescriptor stopRead_;
    platform::FileDescriptor stopWrite_;

    std::mutex mutex_;
    std::condition_variable listenerArrived_;
    platform::FileDescriptor listener_; // the client that asked for events
    std::map<std::uint32_t, Attached> attached_;
    std::set<int> clients_; // every open client socket, shut down at the end
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

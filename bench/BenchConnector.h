#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/WindowMessages.h"
#include "support/TempFolder.h"

// The real corvisklink in a temporary program folder of its own, with the
// simulated device library and devices/ beside it, and a stand-in for the
// main window on the calling thread that notes each notice or reply with the
// time it came. For benchmarks; the thread that makes it uses it.
class BenchConnector {
public:
    using Clock = std::chrono::steady_clock;
    struct Notice {
        std::string code;
        Clock::time_point at;
    };

    BenchConnector();
    // Stops the connector as the main window does.
    ~BenchConnector();
    BenchConnector(const BenchConnector &) = delete;
    BenchConnector &operator=(const BenchConnector &) = delete;

    const std::filesystem::path &programFolder() const { return program_; }
    pid_t pid() const { return connector_; }
    // The local file of a device path of the simulated iPad serial.
    std::filesystem::path deviceFile(const std::string &serial, const std::string &devicePath) const;

    // Starts the connector with its standard output on outputFd (its trace)
    // and waits for its window.
    void start(int outputFd);
    // Plugs in or unplugs an iPad whose files are in place.
    void plugIn(const std::string &serial) const;
    void unplug(const std::string &serial) const;
    // Serves the stand-in window until count notices have come in all;
    // throws after a minute.
    void waitForNotices(std::size_t count);
    const std::vector<Notice> &notices() const { return notices_; }

    // One song through the connector, as the main window asks for it.
    void copy(const std::string &devicePath, const std::filesystem::path &local);

private:
    void pumpUntil(const std::function<bool()> &done);

    testsupport::TempFolder root_; // removed with everything in it
    std::filesystem::path program_;
    platform::WindowHandle mainWindow_ = 0;
    pid_t connector_ = -1;
    std::vector<Notice> notices_;
};

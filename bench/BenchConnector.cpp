/*
 * Runs the connector program as a child process for benchmarks and plays the part of its main
 * window. The constructor lays out the program folder and sets the runtime folder in the
 * environment, which the child inherits, so it must run before start. Incoming messages reach the
 * handler that start registers, which appends them to notices_. The waits pump messages and look
 * at that list or at the connector's window, and copy sends a request and checks that the list
 * grew by one.
 */
#include "BenchConnector.h"

#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

#include "BenchSupport.h"
#include "SimDeviceWriter.h"
#include "channel/Channel.h"
#include "platform/HugePages.h"
#include "support/ScopedVariable.h"
#include "support/SimulatedIPad.h"

namespace fs = std::filesystem;

namespace {

platform::WindowHandle findConnector()
{
    return platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle);
}

} // namespace

BenchConnector::BenchConnector() : program_(root_.path() / "program")
{
    fs::create_directories(program_ / "devices");
    fs::copy_file(CONNECTOR_PROGRAM, program_ / "corvisklink");
    fs::copy_file(SIM_DEVICE_LIBRARY, program_ / "libcorviskdevice.so");
    ::setenv("CORVISK_RUNTIME_DIR", (root_.path() / "runtime").c_str(), 1);
}

// Without a successful start connector_ is still -1 and nothing is stopped. Otherwise the stop
// message is repeated while the window can be found, at most 1000 times, and waitpid then reaps
// the child.
BenchConnector::~BenchConnector()
{
    if (connector_ > 0) {
        for (int i = 0; i < 1000 && findConnector() != 0; ++i)
            platform::sendMessage(findConnector(), channel::kDestroyMessage, channel::kStopWParam,
                                  channel::kStopLParam);
        ::waitpid(connector_, nullptr, 0);
    }
}

fs::path BenchConnector::deviceFile(const std::string &serial, const std::string &devicePath) const
{
    // The leading slash has to go: joining a path with an absolute one would discard the root
    // folder and yield the absolute path alone.
    return devicelib::SimDeviceWriter(program_).rootFolder(serial) / devicePath.substr(1);
}

void BenchConnector::start(int outputFd)
{
    // Registered before the program starts, so a notice sent early finds its window. The handler
    // keeps this, which holds because the class cannot be copied.
    mainWindow_ = platform::registerWindow(
        channel::kMainWindowClass, channel::kMainWindowTitle,
        [this](auto, std::uint32_t message, auto, std::intptr_t lParam) {
            const auto *record = reinterpret_cast<const platform::CopyDataStruct *>(lParam);
            // lParam points to a CopyDataStruct only for this message, so the message is tested
            // before the record is read. The text is taken up to its terminating zero.
            if (message == platform::WM_COPYDATA && record != nullptr && record->lpData != nullptr)
                notices_.push_back({static_cast<const char *>(record->lpData), Clock::now()});
            return std::intptr_t{0};
        });
    {
        // With huge heap pages, as the window and corvisk-copy start it; only it.
        const testsupport::ScopedVariable hugeHeapPages(
            platform::kAllocatorTunables,
            platform::tunablesWithHugeHeapPages(std::getenv(platform::kAllocatorTunables)));
        connector_ = benchsupport::StartProgram({(program_ / "corvisklink").string()}, outputFd);
    }
    pumpUntil([&] { return findConnector() != 0; });
}

void BenchConnector::plugIn(const std::string &serial) const
{
    if (!devicelib::SimDeviceWriter(program_).plugIn(serial, testsupport::iPadSettings()))
        throw std::runtime_error("cannot plug in " + serial);
}

void BenchConnector::unplug(const std::string &serial) const
{
    // The device's files stay: only device.ini goes.
    fs::remove(devicelib::SimDeviceWriter(program_).deviceFolder(serial) / "device.ini");
}

void BenchConnector::waitForNotices(std::size_t count)
{
    pumpUntil([&] { return notices_.size() >= count; });
}

void BenchConnector::copy(const std::string &devicePath, const fs::path &local)
{
    // The reply must be noted by the time sendCopyData returns. Exactly one new notice is
    // accepted, so an unrelated one arriving meanwhile also throws.
    const std::size_t before = notices_.size();
    if (platform::sendCopyData(findConnector(), mainWindow_, channel::kDwData,
                               channel::copyRequestBytes(devicePath, local.string())) != 0 ||
        notices_.size() != before + 1)
        throw std::runtime_error("no reply for " + devicePath);
}

void BenchConnector::pumpUntil(const std::function<bool()> &done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // The condition is tested before the deadline, so one that already holds returns without
    // pumping.
    while (!done()) {
        if (Clock::now() > deadline)
            throw std::runtime_error("the connector does not answer");
        platform::pumpMessages();
        ::usleep(200);
    }
}

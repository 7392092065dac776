// What the simulated device library's watcher tells of device folders.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimDeviceSettings.h"
#include "SimDeviceWatcher.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using devicelib::SimDeviceSettings;
using devicelib::SimDeviceWatcher;

// device.ini of the given model, replacing any that was there in one rename,
// as a device writer does.
void writeDeviceIni(const fs::path &folder, const char *model)
{
    SimDeviceSettings settings;
    settings.model = model;
    std::ofstream(folder / "device.ini.new") << settings.iniText();
    fs::rename(folder / "device.ini.new", folder / "device.ini");
}

// Notes what it is told, and on the first appearance replaces device.ini
// with another before it reads the one it was given.
class ReplacingListener : public SimDeviceWatcher::Listener {
public:
    explicit ReplacingListener(fs::path folder) : folder_(std::move(folder)) {}

    void deviceAppeared(const std::string &, const fs::path &, const platform::FileDescriptor &deviceIni) override
    {
        if (!replaced_) {
            writeDeviceIni(folder_, "second");
            replaced_ = true;
        }
        const auto settings = SimDeviceSettings::read(deviceIni);
        note("appeared " + (settings ? settings->model : std::string("damaged")));
    }
    void deviceDisappeared(const std::string &) override { note("gone"); }

    std::vector<std::string> waitForEvents(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return events_.size() >= count; });
        return events_;
    }

private:
    void note(std::string event)
    {
        const std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }

    const fs::path folder_;
    bool replaced_ = false; // the watcher's thread only
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

// A device appears with the settings of the very file it was found by; one
// put in its place meanwhile is the next replug, with its own settings.
TEST(SimDeviceWatcher, DeviceIniReplacedWhileTheDeviceAppearsIsReadAtTheNextReplug)
{
    testsupport::TempFolder program;
    const fs::path folder = program / "devices" / "ipad";
    fs::create_directories(folder);
    writeDeviceIni(folder, "first");
    ReplacingListener listener(folder);

    const auto watcher = SimDeviceWatcher::start(program / "devices", listener);
    ASSERT_NE(watcher, nullptr);

    EXPECT_EQ(listener.waitForEvents(3), (std::vector<std::string>{"appeared first", "gone", "appeared second"}));
}

} // namespace

// Attach and detach notifications of the simulated device library.
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "SimDeviceTest.h"

using Kind = NotificationRecorder::Kind;
using devicelib::SimDeviceSettings;

namespace {

SimDeviceSettings withModel(const char *model)
{
    SimDeviceSettings settings;
    settings.model = model;
    return settings;
}

SimDeviceSettings inMode(SimDeviceSettings::Mode mode)
{
    SimDeviceSettings settings = withModel("iPad8,1");
    settings.mode = mode;
    return settings;
}

} // namespace

using SimSubscriptionTest = SimDeviceTest;

TEST_F(SimSubscriptionTest, ReportsDevicesPresentAtSubscribeAndThoseThatAppearLater)
{
    ASSERT_TRUE(writer.plugIn("present", withModel("iPad8,1")));
    subscribe();
    am_device *present = recorder.nextAttach();
    ASSERT_NE(present, nullptr);
    EXPECT_EQ(modelOf(present), "iPad8,1");

    // A folder still being filled (no device.ini yet) is no device; were it
    // reported, its attach would come before the next one.
    ASSERT_TRUE(writer.writeFile("unfinished", "/iTunes_Control/iTunes/iTunesDB", "data"));
    am_device *later = plugIn("later", withModel("iPad6,11"));
    EXPECT_NE(later, present);
    EXPECT_EQ(modelOf(later), "iPad6,11");
}

TEST_F(SimSubscriptionTest, FollowsTheDevicesFolderWhenItComesAndGoes)
{
    std::filesystem::remove(programFolder / "devices");
    subscribe();
    std::filesystem::create_directory(programFolder / "devices");
    am_device *device = plugIn("late");
    std::filesystem::remove_all(programFolder / "devices");
    EXPECT_EQ(recorder.nextDetach(), device);
}

struct Removal {
    const char *name;
    std::function<void(const std::filesystem::path &deviceFolder, const std::filesystem::path &elsewhere)> remove;
};

class SimDetachTest : public SimDeviceTest, public ::testing::WithParamInterface<Removal> {};

TEST_P(SimDetachTest, DetachesTheSameHandleAndItsOperationsFail)
{
    subscribe();
    am_device *device = plugIn("gone");
    GetParam().remove(writer.deviceFolder("gone"), programFolder / "elsewhere");
    EXPECT_EQ(recorder.nextDetach(), device);
    EXPECT_NE(library->AMDeviceConnect(device), 0);
    EXPECT_EQ(library->AMDeviceIsPaired(device), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Removals, SimDetachTest,
    ::testing::Values(
        Removal{"DeviceIniRemoved", [](const auto &folder, const auto &) { std::filesystem::remove(folder / "device.ini"); }},
        Removal{"FolderRemoved", [](const auto &folder, const auto &) { std::filesystem::remove_all(folder); }},
        Removal{"FolderMovedAway",
                [](const auto &folder, const auto &elsewhere) { std::filesystem::rename(folder, elsewhere); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SimSubscriptionTest, HandlesGoWithTheirDetachUnlessRetained)
{
    subscribe();
    am_device *kept = plugIn("kept");
    recorder.retainDevice = nullptr;
    am_device *dropped = plugIn("dropped");
    ASSERT_TRUE(writer.unplug("kept"));
    EXPECT_EQ(recorder.nextDetach(), kept);
    ASSERT_TRUE(writer.unplug("dropped"));
    EXPECT_EQ(recorder.nextDetach(), dropped);
    // The library handles one change after the other: once the next attach
    // is here, it has let go of the detached handles.
    plugIn("next");

    EXPECT_NE(library->AMDeviceRetain(dropped), 0);
    EXPECT_NE(library->AMDeviceConnect(kept), 0); // held, still valid, and gone
    EXPECT_EQ(library->AMDeviceRetain(kept), 0);
    EXPECT_EQ(library->AMDeviceRelease(kept), 0);
}

TEST_F(SimSubscriptionTest, ReplacedDeviceIniIsAReplug)
{
    subscribe();
    am_device *before = plugIn("device", withModel("iPhone12,1"));
    ASSERT_TRUE(writer.plugIn("device", withModel("iPad8,1")));
    EXPECT_EQ(recorder.nextDetach(), before);
    am_device *after = recorder.nextAttach();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(modelOf(after), "iPad8,1");
}

// A device.ini far larger than any settings file is damaged: its device is
// left out until a sound one replaces it.
TEST_F(SimSubscriptionTest, DamagedDeviceIniLeavesTheDeviceOutUntilReplaced)
{
    subscribe();
    const auto folder = writer.deviceFolder("damaged");
    std::filesystem::create_directories(folder / "root");
    std::ofstream(folder / "device.ini.new") << "[Device]\nModel=Damaged\n" << std::string(1024 * 1024, ';');
    std::filesystem::rename(folder / "device.ini.new", folder / "device.ini");
    // A device plugged in after it is the next attach: the damaged one was
    // looked at (the watcher's scans go by folder name, "damaged" first) and
    // left out. Replaced only then, it is not replaced under a look already
    // begun, which would attach it and replug it at once.
    am_device *later = plugIn("later", withModel("iPhone12,1"));
    EXPECT_EQ(modelOf(later), "iPhone12,1");
    ASSERT_TRUE(writer.plugIn("damaged", withModel("iPad8,1")));
    am_device *device = recorder.nextAttach();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(modelOf(device), "iPad8,1");
}

struct RestoreCase {
    const char *name;
    SimDeviceSettings::Mode mode;
    Kind attach;
    Kind detach;
};

class SimRestoreTest : public SimDeviceTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(SimRestoreTest, GoesToTheRestoreCallbacksOnly)
{
    recorder.listenForRestore(library->AMRestoreRegisterForDeviceNotifications);
    subscribe();
    ASSERT_TRUE(writer.plugIn("restoring", inMode(GetParam().mode)));
    const auto attached = recorder.next();
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->kind, GetParam().attach);
    ASSERT_TRUE(writer.unplug("restoring"));
    const auto detached = recorder.next();
    ASSERT_TRUE(detached);
    EXPECT_EQ(detached->kind, GetParam().detach);
    EXPECT_EQ(detached->restoreDevice, attached->restoreDevice);
    // Nothing reached the normal callback in between: the next is this attach.
    plugIn("normal");
}

INSTANTIATE_TEST_SUITE_P(Modes, SimRestoreTest,
                         ::testing::Values(RestoreCase{"Recovery", SimDeviceSettings::Mode::Recovery,
                                                       Kind::RecoveryAttach, Kind::RecoveryDetach},
                                           RestoreCase{"Dfu", SimDeviceSettings::Mode::Dfu, Kind::DfuAttach,
                                                       Kind::DfuDetach}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SimSubscriptionTest, UnsubscribeReturnsAfterTheLastCallback)
{
    std::promise<void> entered;
    std::atomic<bool> first{true};
    std::atomic<bool> finished{false};
    recorder.duringNotification = [&] {
        if (!first.exchange(false))
            return;
        entered.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        finished = true;
    };
    subscribe();
    ASSERT_TRUE(writer.plugIn("slow", iPad()));
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    unsubscribe();
    EXPECT_TRUE(finished);
}

TEST_F(SimSubscriptionTest, UnsubscribeFromInsideACallbackIsRefused)
{
    std::atomic<int> insideResult{0};
    recorder.duringNotification = [&] { insideResult = library->AMDeviceNotificationUnsubscribe(subscription); };
    subscribe();
    plugIn("device");
    EXPECT_NE(insideResult, 0);
    unsubscribe(); // and the subscription still ends normally
}

TEST_F(SimSubscriptionTest, OneSubscriptionAtATime)
{
    ASSERT_TRUE(writer.plugIn("present", iPad()));
    subscribe();
    recorder.nextAttach();
    am_device_notification *second = nullptr;
    EXPECT_NE(library->AMDeviceNotificationSubscribe(&NotificationRecorder::onNotification, 0, 0, &recorder, &second), 0);
    unsubscribe();
    // A new subscription reports the devices present anew.
    subscribe();
    EXPECT_NE(recorder.nextAttach(), nullptr);
}

TEST_F(SimSubscriptionTest, WriterKeepsFilesInsideTheDevice)
{
    EXPECT_FALSE(writer.writeFile("ipad", "/../device.ini", "[Device]\nModel=iPad8,1\n"));
    EXPECT_FALSE(writer.writeFile("ipad", "/Music/../../../escaped", "x"));
    EXPECT_FALSE(std::filesystem::exists(writer.deviceFolder("ipad") / "device.ini"));
    EXPECT_FALSE(std::filesystem::exists(programFolder / "devices/escaped"));
    EXPECT_TRUE(writer.writeFile("ipad", "/Music/../song.mp3", "x"));
    EXPECT_TRUE(std::filesystem::exists(writer.rootFolder("ipad") / "song.mp3"));
}

// The USB build without a device: with no usbmuxd a subscription reports
// nothing and ends cleanly; the events of a stand-in usbmuxd become attach and
// detach notifications.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "DeviceLibrary.h"
#include "FakeUsbmuxd.h"
#include "NotificationRecorder.h"
#include "support/TempFolder.h"

class UsbLibraryTest : public ::testing::Test {
protected:
    UsbLibraryTest()
    {
        // libusbmuxd looks here instead of /var/run/usbmuxd: nothing listens,
        // even on a machine where usbmuxd runs with an iPad attached.
        ::setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + (folder / "no-usbmuxd").string()).c_str(), 1);
    }
    ~UsbLibraryTest() override { ::unsetenv("USBMUXD_SOCKET_ADDRESS"); }

    testsupport::TempFolder folder;
    DeviceLibrary library{CORVISK_USB_LIBRARY};
    NotificationRecorder recorder;
};

TEST_F(UsbLibraryTest, WithoutUsbmuxdSubscriptionsReportNothingAndEnd)
{
    for (int round = 0; round < 2; ++round) {
        am_device_notification *subscription = nullptr;
        ASSERT_EQ(library.AMDeviceNotificationSubscribe(&NotificationRecorder::onNotification, 0, 0, &recorder, &subscription), 0);
        ASSERT_NE(subscription, nullptr);
        am_device_notification *second = nullptr;
        EXPECT_NE(library.AMDeviceNotificationSubscribe(&NotificationRecorder::onNotification, 0, 0, &recorder, &second), 0);
        // Time for the monitor thread to try usbmuxd; no assertion on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(library.AMDeviceNotificationUnsubscribe(subscription), 0);
        EXPECT_NE(library.AMDeviceNotificationUnsubscribe(subscription), 0); // already ended
    }
    EXPECT_EQ(recorder.pending(), 0u);
}

TEST_F(UsbLibraryTest, DeviceEventsBecomeAttachAndDetach)
{
    FakeUsbmuxd usbmuxd(folder / "no-usbmuxd");
    recorder.retainDevice = library.AMDeviceRetain;
    am_device_notification *subscription = nullptr;
    ASSERT_EQ(library.AMDeviceNotificationSubscribe(&NotificationRecorder::onNotification, 0, 0, &recorder, &subscription), 0);
    ASSERT_TRUE(usbmuxd.acceptListener());

    usbmuxd.attach(1, "00008030-000A1B2C3D4E5F60", true);
    am_device *attached = recorder.nextAttach();
    ASSERT_NE(attached, nullptr);
    // A device over Wi-Fi is left out: the next notification is the trust.
    usbmuxd.attach(2, "00008030-0000000000000002", false);
    // The user trusted the computer on the attached device: a new attach,
    // with the same handle rather than a second live one.
    usbmuxd.paired(1);
    EXPECT_EQ(recorder.nextAttach(), attached);
    usbmuxd.detach(2);
    usbmuxd.detach(1);
    EXPECT_EQ(recorder.nextDetach(), attached);
    // The handle of the unplugged device, still held, now fails at once.
    EXPECT_NE(library.AMDeviceConnect(attached), 0);

    EXPECT_EQ(library.AMDeviceNotificationUnsubscribe(subscription), 0);
    EXPECT_EQ(recorder.pending(), 0u);
    recorder.releaseDevices(library.AMDeviceRelease);
}

TEST_F(UsbLibraryTest, HandlesGoWithTheirDetachUnlessRetained)
{
    FakeUsbmuxd usbmuxd(folder / "no-usbmuxd");
    am_device_notification *subscription = nullptr;
    ASSERT_EQ(library.AMDeviceNotificationSubscribe(&NotificationRecorder::onNotification, 0, 0, &recorder, &subscription), 0);
    ASSERT_TRUE(usbmuxd.acceptListener());
    recorder.retainDevice = library.AMDeviceRetain;
    usbmuxd.attach(1, "00008030-000000000000000A", true);
    am_device *kept = recorder.nextAttach();
    recorder.retainDevice = nullptr;
    usbmuxd.attach(2, "00008030-000000000000000B", true);
    am_device *dropped = recorder.nextAttach();
    usbmuxd.detach(1);
    EXPECT_EQ(recorder.nextDetach(), kept);
    usbmuxd.detach(2);
    EXPECT_EQ(recorder.nextDetach(), dropped);
    // Once the subscription has ended, every hold of the library is gone and
    // no new handle can take a freed one's place.
    EXPECT_EQ(library.AMDeviceNotificationUnsubscribe(subscription), 0);

    EXPECT_NE(library.AMDeviceRetain(dropped), 0);
    EXPECT_NE(library.AMDeviceConnect(kept), 0); // held, still valid, and gone
    EXPECT_EQ(library.AMDeviceRetain(kept), 0);
    EXPECT_EQ(library.AMDeviceRelease(kept), 0);
    recorder.releaseDevices(library.AMDeviceRelease);
}

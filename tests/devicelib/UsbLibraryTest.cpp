// The USB build without a device: it loads, and with no usbmuxd to talk to a
// subscription reports nothing and ends cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "DeviceLibrary.h"
#include "NotificationRecorder.h"
#include "platform/TemporaryFolder.h"

class UsbLibraryTest : public ::testing::Test {
protected:
    UsbLibraryTest()
    {
        // libusbmuxd looks here instead of /var/run/usbmuxd: nothing listens,
        // even on a machine where usbmuxd runs with an iPad attached.
        ::setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + (folder / "no-usbmuxd").string()).c_str(), 1);
    }
    ~UsbLibraryTest() override { ::unsetenv("USBMUXD_SOCKET_ADDRESS"); }

    TemporaryFolder folder;
    DeviceLibrary library{CORVISK_USB_LIBRARY};
    NotificationRecorder recorder;
};

TEST_F(UsbLibraryTest, WithoutUsbmuxdSubscriptionsReportNothingAndEnd)
{
    for (int round = 0; round < 2; ++round) {
        am_device_notification *subscription = nullptr;
        ASSERT_EQ(library.subscribe(&NotificationRecorder::onNotification, 0, 0, &recorder, &subscription), 0);
        ASSERT_NE(subscription, nullptr);
        am_device_notification *second = nullptr;
        EXPECT_NE(library.subscribe(&NotificationRecorder::onNotification, 0, 0, &recorder, &second), 0);
        // Time for the monitor thread to try usbmuxd; no assertion on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(library.unsubscribe(subscription), 0);
        EXPECT_NE(library.unsubscribe(subscription), 0); // already ended
    }
    EXPECT_EQ(recorder.pending(), 0u);
}

// What both builds of the device library promise alike: every function of the
// interface resolves by name, and bad arguments get an error, never a crash.
#include <gtest/gtest.h>

#include "DeviceLibrary.h"

// Runs the same expectations against two builds of the library, whose paths come in as the test
// parameter. One test hands null or unknown handles to the functions and looks for an error
// result; the other compares the pointers that constant strings give. Neither plugs in a device.
class LibraryInterfaceTest : public ::testing::TestWithParam<const char *> {
protected:
    DeviceLibrary library{GetParam()};
};

TEST_P(LibraryInterfaceTest, BadArgumentsGetAnError)
{
    DeviceLibrary &l = library;
    char buffer[16];
    uint32_t length = sizeof buffer;
    uint32_t service = 0;
    const char *key = nullptr;
    const char *value = nullptr;
    afc_connection *connection = nullptr;
    afc_dictionary *info = nullptr;
    afc_file_ref ref = 0;

    EXPECT_NE(l.AMDeviceNotificationSubscribe(nullptr, 0, 0, nullptr, nullptr), 0);
    EXPECT_NE(l.AMDeviceNotificationUnsubscribe(nullptr), 0);
    EXPECT_NE(l.AMDeviceConnect(nullptr), 0);
    // This one returns an ID and not a status, so 0 is its answer for no device; AMDeviceIsPaired
    // below likewise answers 0 for not paired.
    EXPECT_EQ(l.AMDeviceGetConnectionID(nullptr), 0u);
    EXPECT_EQ(l.AMDeviceIsPaired(nullptr), 0);
    EXPECT_NE(l.AMDeviceValidatePairing(nullptr), 0);
    EXPECT_NE(l.AMDeviceStartSession(nullptr), 0);
    EXPECT_EQ(l.CFStringMakeConstantString(nullptr), nullptr);
    EXPECT_NE(l.AMDeviceStartService(nullptr, l.CFStringMakeConstantString("com.apple.afc"), &service, nullptr), 0);
    // 12345 was given out by no AMDeviceStartService call here, and the line after it leaves no
    // place for the result.
    EXPECT_NE(l.AFCConnectionOpen(12345, 0, &connection), 0);
    EXPECT_NE(l.AFCConnectionOpen(0, 0, nullptr), 0);
    EXPECT_NE(l.AFCConnectionClose(nullptr), 0);
    EXPECT_NE(l.AFCDeviceInfoOpen(nullptr, &info), 0);
    EXPECT_NE(l.AFCFileInfoOpen(nullptr, "/", &info), 0);
    EXPECT_NE(l.AFCKeyValueRead(nullptr, &key, &value), 0);
    EXPECT_NE(l.AFCKeyValueClose(nullptr), 0);
    EXPECT_NE(l.AFCFileRefOpen(nullptr, "/", AFC_FILE_MODE_READ, &ref), 0);
    EXPECT_NE(l.AFCFileRefRead(nullptr, 1, buffer, &length), 0);
    EXPECT_NE(l.AFCFileRefClose(nullptr, 1), 0);
    EXPECT_EQ(l.AMRestoreModeDeviceCreate(0, 1, 0), nullptr);
    // Unlike the calls above, null callbacks are accepted here: registration must report success.
    EXPECT_EQ(l.AMRestoreRegisterForDeviceNotifications(nullptr, nullptr, nullptr, nullptr, 0, nullptr), 0);
}

TEST_P(LibraryInterfaceTest, ConstantStringsAreOnePerText)
{
    const CFStringRef afc = library.CFStringMakeConstantString("com.apple.afc");
    ASSERT_NE(afc, nullptr);
    // Compares pointers, not text: equal text must give the same object, and com.apple.afc2 a
    // different one although it begins alike.
    EXPECT_EQ(library.CFStringMakeConstantString("com.apple.afc"), afc);
    EXPECT_NE(library.CFStringMakeConstantString("com.apple.afc2"), afc);
}

INSTANTIATE_TEST_SUITE_P(Builds, LibraryInterfaceTest, ::testing::Values(CORVISK_USB_LIBRARY, CORVISK_SIM_LIBRARY),
                         [](const auto &info) { return info.index == 0 ? "Usb" : "Simulated"; });

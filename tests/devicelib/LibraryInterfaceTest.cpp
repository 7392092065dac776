// What both builds of the device library promise alike: every function of the
// interface resolves by name, and bad arguments get an error, never a crash.
#include <gtest/gtest.h>

#include "DeviceLibrary.h"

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

    EXPECT_NE(l.subscribe(nullptr, 0, 0, nullptr, nullptr), 0);
    EXPECT_NE(l.unsubscribe(nullptr), 0);
    EXPECT_NE(l.connect(nullptr), 0);
    EXPECT_EQ(l.connectionId(nullptr), 0u);
    EXPECT_EQ(l.isPaired(nullptr), 0);
    EXPECT_NE(l.validatePairing(nullptr), 0);
    EXPECT_NE(l.startSession(nullptr), 0);
    EXPECT_EQ(l.constantString(nullptr), nullptr);
    EXPECT_NE(l.startService(nullptr, l.constantString("com.apple.afc"), &service, nullptr), 0);
    EXPECT_NE(l.openConnection(12345, 0, &connection), 0);
    EXPECT_NE(l.openConnection(0, 0, nullptr), 0);
    EXPECT_NE(l.closeConnection(nullptr), 0);
    EXPECT_NE(l.deviceInfoOpen(nullptr, &info), 0);
    EXPECT_NE(l.fileInfoOpen(nullptr, "/", &info), 0);
    EXPECT_NE(l.keyValueRead(nullptr, &key, &value), 0);
    EXPECT_NE(l.keyValueClose(nullptr), 0);
    EXPECT_NE(l.fileOpen(nullptr, "/", AFC_FILE_MODE_READ, &ref), 0);
    EXPECT_NE(l.fileRead(nullptr, 1, buffer, &length), 0);
    EXPECT_NE(l.fileClose(nullptr, 1), 0);
    EXPECT_EQ(l.createRestoreDevice(0, 1, 0), nullptr);
    EXPECT_EQ(l.registerRestore(nullptr, nullptr, nullptr, nullptr, 0, nullptr), 0);
}

TEST_P(LibraryInterfaceTest, ConstantStringsAreOnePerText)
{
    const CFStringRef afc = library.constantString("com.apple.afc");
    ASSERT_NE(afc, nullptr);
    EXPECT_EQ(library.constantString("com.apple.afc"), afc);
    EXPECT_NE(library.constantString("com.apple.afc2"), afc);
}

INSTANTIATE_TEST_SUITE_P(Builds, LibraryInterfaceTest, ::testing::Values(CORVISK_USB_LIBRARY, CORVISK_SIM_LIBRARY),
                         [](const auto &info) { return info.index == 0 ? "Usb" : "Simulated"; });

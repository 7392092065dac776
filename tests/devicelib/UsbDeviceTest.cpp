// The USB build against a stand-in usbmuxd whose devices answer as iPads do:
// lockdownd sessions (in the clear or over TLS), the media file service, and
// the faults a real iPad and cable produce.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "DeviceLibrary.h"
#include "FakeUsbmuxd.h"
#include "NotificationRecorder.h"
#include "support/TempFolder.h"

namespace {

constexpr const char *kSongPath = "/iTunes_Control/Music/F00/song.mp3";
constexpr std::uint32_t kChunkBytes = 1024 * 1024;

} // namespace

class UsbDeviceTest : public ::testing::Test {
protected:
    UsbDeviceTest()
    {
        ::setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + (folder / "usbmuxd").string()).c_str(), 1);
        iPad.files[kSongPath] = std::string(3 * 1024 * 1024 + 17, 'a');
    }
    ~UsbDeviceTest() override { ::unsetenv("USBMUXD_SOCKET_ADDRESS"); }

    void SetUp() override
    {
        // Handles are used after their notification, as the connector does.
        recorder.retainDevice = library.AMDeviceRetain;
        ASSERT_EQ(library.AMDeviceNotificationSubscribe(&NotificationRecorder::onNotification, 0, 0, &recorder,
                                                        &subscription),
                  0);
        ASSERT_TRUE(usbmuxd.acceptListener());
    }
    void TearDown() override
    {
        if (subscription != nullptr) {
            EXPECT_EQ(library.AMDeviceNotificationUnsubscribe(subscription), 0);
        }
        recorder.releaseDevices(library.AMDeviceRelease);
    }

    // What the connector does with an attached device before it serves
    // copies: connect, check the pairing, start a session.
    bool startSession(am_device *device)
    {
        return library.AMDeviceConnect(device) == 0 && library.AMDeviceIsPaired(device) != 0 &&
               library.AMDeviceValidatePairing(device) == 0 && library.AMDeviceStartSession(device) == 0;
    }

    // The media file service of a device with a session; null if it fails.
    afc_connection *openFileService(am_device *device, std::uint32_t readTimeoutMs = 0)
    {
        std::uint32_t service = 0;
        afc_connection *connection = nullptr;
        if (library.AMDeviceStartService(device, library.CFStringMakeConstantString("com.apple.afc"), &service,
                                         nullptr) != 0 ||
            library.AFCConnectionOpen(service, readTimeoutMs, &connection) != 0)
            return nullptr;
        return connection;
    }

    // An attached iPad's media file service, as the connector opens it.
    afc_connection *attachAndOpenFileService(std::uint32_t readTimeoutMs = 0)
    {
        usbmuxd.attach(iPad);
        am_device *device = recorder.nextAttach();
        return device != nullptr && startSession(device) ? openFileService(device, readTimeoutMs) : nullptr;
    }

    // Reads a whole file in chunks as the connector does; false at the first
    // failed read.
    bool readFile(afc_connection *connection, const char *path, std::string &content)
    {
        afc_file_ref file = 0;
        if (library.AFCFileRefOpen(connection, path, AFC_FILE_MODE_READ, &file) != 0)
            return false;
        std::string chunk(kChunkBytes, '\0');
        bool ok = true;
        for (;;) {
            std::uint32_t length = static_cast<std::uint32_t>(chunk.size());
            if (library.AFCFileRefRead(connection, file, chunk.data(), &length) != 0) {
                ok = false;
                break;
            }
            if (length == 0)
                break;
            content.append(chunk, 0, length);
        }
        library.AFCFileRefClose(connection, file);
        return ok;
    }

    // Opens the song on an attached iPad and reads it in 1 MiB chunks: the
    // result of the second read, the first having succeeded.
    int secondReadOfTheSong()
    {
        afc_connection *connection = attachAndOpenFileService();
        afc_file_ref file = 0;
        if (connection == nullptr || library.AFCFileRefOpen(connection, kSongPath, AFC_FILE_MODE_READ, &file) != 0) {
            ADD_FAILURE() << "the song does not open";
            return 0;
        }
        std::string chunk(kChunkBytes, '\0');
        std::uint32_t length = kChunkBytes;
        EXPECT_EQ(library.AFCFileRefRead(connection, file, chunk.data(), &length), 0);
        length = kChunkBytes;
        const int result = library.AFCFileRefRead(connection, file, chunk.data(), &length);
        library.AFCFileRefClose(connection, file);
        library.AFCConnectionClose(connection);
        return result;
    }

    testsupport::TempFolder folder;
    FakeUsbmuxdDevice iPad;
    FakeUsbmuxd usbmuxd{folder / "usbmuxd"};
    DeviceLibrary library{CORVISK_USB_LIBRARY};
    NotificationRecorder recorder;
    am_device_notification *subscription = nullptr;
};

// Sessions in the clear (old devices), over any TLS, and over TLS 1.2 or
// later only, as current iPads require.
class UsbDeviceSessionTest : public UsbDeviceTest,
                             public ::testing::WithParamInterface<FakeUsbmuxdDevice::Tls> {};

TEST_P(UsbDeviceSessionTest, PairedIPadServesItsFiles)
{
    iPad.tls = GetParam();
    afc_connection *connection = attachAndOpenFileService();
    ASSERT_NE(connection, nullptr);
    // The file service does not need the session: it ended, while the device
    // was there to hear it.
    EXPECT_EQ(iPad.sessionsStarted, 1);
    EXPECT_EQ(iPad.sessionsStopped, 1);

    std::string content;
    EXPECT_TRUE(readFile(connection, kSongPath, content));
    EXPECT_TRUE(content == iPad.files[kSongPath]) << content.size() << " bytes read";
    EXPECT_EQ(library.AFCConnectionClose(connection), 0);
}

INSTANTIATE_TEST_SUITE_P(Tls, UsbDeviceSessionTest,
                         ::testing::Values(FakeUsbmuxdDevice::Tls::None, FakeUsbmuxdDevice::Tls::Any,
                                           FakeUsbmuxdDevice::Tls::Tls12OrLater),
                         [](const ::testing::TestParamInfo<FakeUsbmuxdDevice::Tls> &info) -> std::string {
                             switch (info.param) {
                             case FakeUsbmuxdDevice::Tls::None:
                                 return "InTheClear";
                             case FakeUsbmuxdDevice::Tls::Any:
                                 return "AnyVersion";
                             case FakeUsbmuxdDevice::Tls::Tls12OrLater:
                                 return "Tls12OrLater";
                             }
                             return "Unknown";
                         });

// Newer libimobiledevice reports a packet cut short as the end of data.
TEST_F(UsbDeviceTest, EndOfDataInTheMiddleOfAFileIsAFailedRead)
{
    iPad.readAnswer = [](int read) {
        return read == 1 ? FakeUsbmuxdDevice::ReadAnswer::EndOfData : FakeUsbmuxdDevice::ReadAnswer::Data;
    };
    EXPECT_NE(secondReadOfTheSong(), 0);
}

// libimobiledevice 1.3.0 can report success with wrong bytes when the cable
// goes in the middle of a packet.
TEST_F(UsbDeviceTest, ReadThatEndsAfterTheDeviceWentIsAFailedRead)
{
    iPad.readAnswer = [this](int read) {
        if (read != 1)
            return FakeUsbmuxdDevice::ReadAnswer::Data;
        usbmuxd.detach(iPad.id, false);
        EXPECT_NE(recorder.nextDetach(), nullptr);
        return FakeUsbmuxdDevice::ReadAnswer::Garbage;
    };
    EXPECT_NE(secondReadOfTheSong(), 0);
}

// An iPad closes its file service after a few idle minutes and stays
// attached: the next file info or file open reopens the service, says so on
// stderr, and is answered as if nothing had happened.
TEST_F(UsbDeviceTest, DroppedFileConnectionIsReopenedByTheNextRequest)
{
    afc_connection *connection = attachAndOpenFileService();
    ASSERT_NE(connection, nullptr);
    const std::function<bool()> requests[] = {
        [&] {
            afc_dictionary *info = nullptr;
            if (library.AFCFileInfoOpen(connection, kSongPath, &info) != 0)
                return false;
            library.AFCKeyValueClose(info);
            return true;
        },
        [&] {
            std::string content;
            return readFile(connection, kSongPath, content) && content == iPad.files[kSongPath];
        },
    };
    int round = 0;
    for (const auto &request : requests) {
        usbmuxd.dropFileConnections(iPad.id);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(request()) << "request " << round;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("reopened"), std::string::npos) << "request " << round << ": " << said;
        ++round;
    }
    library.AFCConnectionClose(connection);
}

// A read on a file of the connection that dropped cannot go on where it was:
// that copy fails, and the next one works.
TEST_F(UsbDeviceTest, ReadCutByADroppedFileConnectionFailsAndTheNextCopyWorks)
{
    afc_connection *connection = attachAndOpenFileService();
    afc_file_ref file = 0;
    ASSERT_NE(connection, nullptr);
    ASSERT_EQ(library.AFCFileRefOpen(connection, kSongPath, AFC_FILE_MODE_READ, &file), 0);
    std::string chunk(kChunkBytes, '\0');
    std::uint32_t length = kChunkBytes;
    EXPECT_EQ(library.AFCFileRefRead(connection, file, chunk.data(), &length), 0);
    usbmuxd.dropFileConnections(iPad.id);
    length = kChunkBytes;
    EXPECT_NE(library.AFCFileRefRead(connection, file, chunk.data(), &length), 0);
    library.AFCFileRefClose(connection, file);

    std::string content;
    EXPECT_TRUE(readFile(connection, kSongPath, content));
    EXPECT_TRUE(content == iPad.files[kSongPath]) << content.size() << " bytes read";
    library.AFCConnectionClose(connection);
}

// usbmuxd closes a device's connections when it is unplugged; ending the
// subscription must not write to them, or a host that keeps the default
// SIGPIPE action dies at exit.
TEST_F(UsbDeviceTest, ReplugThenUnsubscribeEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (int plug = 0; plug < 2; ++plug) {
                afc_connection *connection = attachAndOpenFileService();
                if (connection == nullptr)
                    std::_Exit(2);
                usbmuxd.detach(iPad.id);
                if (recorder.nextDetach() == nullptr)
                    std::_Exit(3);
                library.AFCConnectionClose(connection);
            }
            const int ended = library.AMDeviceNotificationUnsubscribe(subscription);
            std::_Exit(ended == 0 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

// An iPad that has not been unlocked since it was switched on refuses the
// session, and unlocking it produces no usbmuxd event: it is asked again
// while it stays attached and reported once it agrees.
TEST_F(UsbDeviceTest, LockedIPadIsReportedAgainOnceUnlocked)
{
    iPad.lockedSessions = 1;
    ::testing::internal::CaptureStderr();
    usbmuxd.attach(iPad);
    am_device *device = recorder.nextAttach();
    EXPECT_FALSE(startSession(device));

    const auto again = recorder.next(std::chrono::seconds(30));
    EXPECT_TRUE(again && again->kind == NotificationRecorder::Kind::Attach && again->device == device);
    EXPECT_TRUE(startSession(device));
    afc_connection *connection = openFileService(device);
    EXPECT_NE(connection, nullptr);
    library.AFCConnectionClose(connection);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("assword"), std::string::npos);
}

// A device that never shows must be explainable from the connector's output.
TEST_F(UsbDeviceTest, RefusedFileServiceIsSaidOnStderr)
{
    iPad.offersFileService = false;
    usbmuxd.attach(iPad);
    am_device *device = recorder.nextAttach();
    ASSERT_TRUE(startSession(device));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(openFileService(device), nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(iPad.udid), std::string::npos) << said;
    EXPECT_NE(said.find("com.apple.afc"), std::string::npos) << said;
}

// A hung file service: libimobiledevice alone would wait 30 s for each part
// of an answer. The connection's bound ends the read; the next request is
// served on a connection opened anew.
TEST_F(UsbDeviceTest, ReadTheIPadDoesNotAnswerTimesOutAndTheConnectionServesOn)
{
    std::atomic<bool> silent{false};
    iPad.readAnswer = [&silent](int read) {
        return read == 1 && !silent.exchange(true) ? FakeUsbmuxdDevice::ReadAnswer::Silence
                                                   : FakeUsbmuxdDevice::ReadAnswer::Data;
    };
    afc_connection *connection = attachAndOpenFileService(200);
    afc_file_ref file = 0;
    ASSERT_NE(connection, nullptr);
    ASSERT_EQ(library.AFCFileRefOpen(connection, kSongPath, AFC_FILE_MODE_READ, &file), 0);
    std::string chunk(kChunkBytes, '\0');
    std::uint32_t length = kChunkBytes;
    EXPECT_EQ(library.AFCFileRefRead(connection, file, chunk.data(), &length), 0);

    ::testing::internal::CaptureStderr();
    const auto asked = std::chrono::steady_clock::now();
    length = kChunkBytes;
    EXPECT_EQ(library.AFCFileRefRead(connection, file, chunk.data(), &length), AFC_RESULT_TIMED_OUT);
    // Patience only: what matters is that it ends well before libimobiledevice's 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(20));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("did not answer"), std::string::npos);
    EXPECT_EQ(library.AFCFileRefClose(connection, file), 0);

    std::string content;
    EXPECT_TRUE(readFile(connection, kSongPath, content));
    EXPECT_TRUE(content == iPad.files[kSongPath]) << content.size() << " bytes read";
    // Closing does not wait for the read that hung.
    library.AFCConnectionClose(connection);
}

TEST_F(UsbDeviceTest, SeekMovesTheNextRead)
{
    std::string &song = iPad.files[kSongPath];
    for (std::size_t at = 0; at < song.size(); ++at)
        song[at] = static_cast<char>('a' + at % 23);
    afc_connection *connection = attachAndOpenFileService();
    afc_file_ref file = 0;
    ASSERT_NE(connection, nullptr);
    ASSERT_EQ(library.AFCFileRefOpen(connection, kSongPath, AFC_FILE_MODE_READ, &file), 0);
    struct Case {
        std::int64_t offset;
        std::uint32_t whence;
        std::size_t expectedAt;
    };
    const Case cases[] = {{kChunkBytes + 5, AFC_SEEK_SET, kChunkBytes + 5}, {-3, AFC_SEEK_END, song.size() - 3},
                          {0, AFC_SEEK_SET, 0}, {7, AFC_SEEK_CUR, 3 + 7}};
    for (const auto &[offset, whence, expectedAt] : cases) {
        SCOPED_TRACE(std::to_string(offset) + " from " + std::to_string(whence));
        ASSERT_EQ(library.AFCFileRefSeek(connection, file, offset, whence), 0);
        char bytes[3] = {};
        std::uint32_t length = sizeof bytes;
        ASSERT_EQ(library.AFCFileRefRead(connection, file, bytes, &length), 0);
        EXPECT_EQ(std::string(bytes, length), song.substr(expectedAt, sizeof bytes));
    }
    // A file of a connection that dropped has no position left to move.
    usbmuxd.dropFileConnections(iPad.id);
    afc_dictionary *info = nullptr;
    ASSERT_EQ(library.AFCFileInfoOpen(connection, kSongPath, &info), 0); // reopens
    library.AFCKeyValueClose(info);
    EXPECT_NE(library.AFCFileRefSeek(connection, file, 0, AFC_SEEK_SET), 0);
    library.AFCFileRefClose(connection, file);
    library.AFCConnectionClose(connection);
}

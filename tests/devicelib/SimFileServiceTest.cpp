// The simulated device's connection steps and its media file service.
#include <chrono>
#include <future>
#include <map>
#include <vector>

#include "SimDeviceTest.h"

using devicelib::SimDeviceSettings;

namespace {

// Checks the simulated device library through its connection, session and file calls, from
// connecting and starting a service to reading, seeking and querying files. The shared fixture
// subscribes first, writes a song of known bytes, plugs the device in and keeps both song and
// handle as members, so a test can compare what it reads with what was written. Settings given at
// plug-in make reads fail, stall or lose their connection at a byte count, and the parameterised
// cases pair settings with the results they must give. Order matters: a service is refused until
// the device is connected and has a session.
constexpr std::uint32_t kMiB = 1048576;
constexpr const char *kSong = "/iTunes_Control/Music/F00/ABCD.mp3";

// Bytes that differ from one offset to the next, so a misplaced chunk shows.
std::string patterned(std::size_t size)
{
    std::string bytes(size, '\0');
    // Neighbouring bytes differ by 7 or 8. The i / 251 term keeps the pattern from repeating every
    // 256 bytes: offset 0 holds 0 and offset 256 holds 1. Offset 1048576 holds 81, so a second 1
    // MiB chunk wrongly read from the start would not match.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

} // namespace

class SimFileServiceTest : public SimDeviceTest {
protected:
    // Runs before each test body, so a device plugged in by the body appears after the
    // subscription exists.
    void SetUp() override { subscribe(); }

    // A device holding one song of the given size, its file service open.
    afc_connection *deviceWithSong(std::size_t size, SimDeviceSettings settings = iPad(),
                                   std::uint32_t readTimeoutMs = 0)
    {
        song = patterned(size);
        // The song is on disk before the device is plugged in. This throws because an ASSERT macro
        // needs a function that returns void; GoogleTest reports the exception as a failure of the
        // test.
        if (!writer.writeFile("ipad", kSong, song))
            throw std::runtime_error("cannot write the song");
        device = plugIn("ipad", settings);
        return openFiles(device, readTimeoutMs);
    }

    // One read of up to length bytes: its result, and the bytes in *bytes.
    int readSome(afc_connection *connection, afc_file_ref ref, std::uint32_t length, std::string *bytes = nullptr)
    {
        std::string buffer(length, '\0');
        // length goes in as the room in the buffer and comes back as the bytes read. It is a
        // by-value parameter, so the caller's number stays as it was.
        const int result = library->AFCFileRefRead(connection, ref, buffer.data(), &length);
        // After a failed read *bytes becomes empty, so the returned length counts only on success
        // and old content cannot pass for new.
        if (bytes != nullptr)
            *bytes = buffer.substr(0, result == 0 ? length : 0);
        return result;
    }

    std::string song;
    // The handle from the latest deviceWithSong call, kept so that tests can match its detach or
    // open a second connection to it.
    am_device *device = nullptr;
};

// The first three flags go into the device's settings; the remaining fields are the answers the
// library must then give.
struct PairingCase {
    const char *name;
    bool paired, validates, session;
    // Compared as a plain number, since this call answers 1 for paired, while the other steps
    // answer 0 for success.
    int expectedPaired;
    bool validateSucceeds, sessionStarts;
};

class SimPairingTest : public SimFileServiceTest, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(SimPairingTest, ConnectionStepsFollowTheSettings)
{
    const PairingCase &c = GetParam();
    SimDeviceSettings settings = iPad();
    settings.paired = c.paired;
    settings.validates = c.validates;
    settings.session = c.session;
    am_device *device = plugIn("ipad", settings);
    const CFStringRef afc = library->CFStringMakeConstantString("com.apple.afc");
    uint32_t service = 0;
    // Nothing works before the connection and the session.
    EXPECT_NE(library->AMDeviceStartService(device, afc, &service, nullptr), 0);
    ASSERT_EQ(library->AMDeviceConnect(device), 0);
    EXPECT_EQ(library->AMDeviceIsPaired(device), c.expectedPaired);
    EXPECT_EQ(library->AMDeviceValidatePairing(device) == 0, c.validateSucceeds);
    EXPECT_EQ(library->AMDeviceStartSession(device) == 0, c.sessionStarts);
    // The same request that was refused before the connection; now its result must follow whether
    // the session started.
    EXPECT_EQ(library->AMDeviceStartService(device, afc, &service, nullptr) == 0, c.sessionStarts);
}

// Each later step depends on the earlier ones. Unpaired keeps validates and session true, yet
// validation and session must both fail; PairingInvalid still counts as paired but gets no
// session; NoSession passes validation and fails only from the session on.
INSTANTIATE_TEST_SUITE_P(
    Settings, SimPairingTest,
    ::testing::Values(PairingCase{"Trusted", true, true, true, 1, true, true},
                      PairingCase{"Unpaired", false, true, true, 0, false, false},
                      PairingCase{"PairingInvalid", true, false, true, 1, false, false},
                      PairingCase{"NoSession", true, true, false, 1, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SimFileServiceTest, OffersOnlyTheMediaFileService)
{
    am_device *device = plugIn("ipad");
    ASSERT_EQ(library->AMDeviceConnect(device), 0);
    ASSERT_EQ(library->AMDeviceStartSession(device), 0);
    uint32_t service = 0;
    // The refusal must leave the session usable, because the next request for the media file
    // service runs in the same one.
    EXPECT_NE(library->AMDeviceStartService(device, library->CFStringMakeConstantString("com.apple.mobile.house_arrest"), &service,
                                    nullptr),
              0);
    ASSERT_EQ(library->AMDeviceStartService(device, library->CFStringMakeConstantString("com.apple.afc"), &service, nullptr), 0);
    afc_connection *connection = nullptr;
    ASSERT_EQ(library->AFCConnectionOpen(service, 0, &connection), 0);
    // A started service makes one connection.
    afc_connection *again = nullptr;
    EXPECT_NE(library->AFCConnectionOpen(service, 0, &again), 0);
    library->AFCConnectionClose(connection);
}

TEST_F(SimFileServiceTest, InfoGivesTheModelAndFileSizesAsDecimalText)
{
    afc_connection *connection = deviceWithSong(kMiB + 1);
    // Written while the device is attached and its connection open, so the size query below must
    // see a file that came later.
    ASSERT_TRUE(writer.writeFile("ipad", "/iTunes_Control/iTunes/iTunesCDB", ""));

    afc_dictionary *info = nullptr;
    ASSERT_EQ(library->AFCDeviceInfoOpen(connection, &info), 0);
    const auto device = pairsOf(info);
    EXPECT_EQ(std::map(device.begin(), device.end()).at("Model"), "iPad8,1");

    // Maps a path to its expected st_size and st_ifmt. An empty size means the size is not
    // checked, as for the folder; the empty file expects the text 0 instead.
    const std::map<std::string, std::pair<std::string, std::string>> expected{
        {kSong, {"1048577", "S_IFREG"}},
        {"/iTunes_Control/iTunes/iTunesCDB", {"0", "S_IFREG"}},
        {"/iTunes_Control", {"", "S_IFDIR"}},
    };
    for (const auto &[path, sizeAndType] : expected) {
        // Must stop the test on failure, since the pairs read next come from the dictionary this
        // call hands out.
        ASSERT_EQ(library->AFCFileInfoOpen(connection, path.c_str(), &info), 0) << path;
        const auto pairs = pairsOf(info);
        const std::map keys(pairs.begin(), pairs.end());
        if (!sizeAndType.first.empty()) {
            EXPECT_EQ(keys.at("st_size"), sizeAndType.first) << path;
        }
        EXPECT_EQ(keys.at("st_ifmt"), sizeAndType.second) << path;
    }
    EXPECT_NE(library->AFCFileInfoOpen(connection, "/iTunes_Control/iTunes/missing", &info), 0);
    library->AFCConnectionClose(connection);
}

struct ReadCase {
    std::size_t size;
    std::uint32_t chunk;
};

class SimReadTest : public SimFileServiceTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SimReadTest, ReadsTheWholeFileInAnyChunkSize)
{
    afc_connection *connection = deviceWithSong(GetParam().size);
    EXPECT_EQ(readWhole(connection, kSong, GetParam().chunk), song);
    library->AFCConnectionClose(connection);
}

// The sizes lie on both sides of a chunk border: none, one byte, one short of a chunk, exactly one
// and one over. 3 * kMiB + 5 takes three full chunks and 5 bytes; 100000 in chunks of 4099 takes
// 24 full ones and 1624 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, SimReadTest,
                         ::testing::Values(ReadCase{0, kMiB}, ReadCase{1, kMiB}, ReadCase{kMiB - 1, kMiB},
                                           ReadCase{kMiB, kMiB}, ReadCase{kMiB + 1, kMiB},
                                           ReadCase{3 * kMiB + 5, kMiB}, ReadCase{100000, 4099}),
                         [](const auto &info) {
                             return "Size" + std::to_string(info.param.size) + "Chunk" +
                                    std::to_string(info.param.chunk);
                         });

TEST_F(SimFileServiceTest, ReadAtTheEndGivesTheRestThenZero)
{
    afc_connection *connection = deviceWithSong(kMiB + 1);
    afc_file_ref ref = 0;
    ASSERT_EQ(library->AFCFileRefOpen(connection, kSong, AFC_FILE_MODE_READ, &ref), 0);
    std::vector<char> buffer(kMiB);
    std::vector<std::uint32_t> lengths;
    for (int read = 0; read < 4; ++read) {
        // Set anew for each read because the call overwrites it. Otherwise the second read would
        // leave 1 and the third 0, and the fourth would ask for nothing, so its 0 would prove
        // nothing about the end of the file.
        std::uint32_t length = kMiB;
        ASSERT_EQ(library->AFCFileRefRead(connection, ref, buffer.data(), &length), 0);
        lengths.push_back(length);
    }
    // The end of the file is a success with length 0, and stays so when asked again. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(lengths, (std::vector<std::uint32_t>{kMiB, 1, 0, 0}));
    EXPECT_EQ(library->AFCFileRefClose(connection, ref), 0);
    library->AFCConnectionClose(connection);
}

struct FailureCase {
    // The byte count after which reads fail: 0 fails the very first read, and -1 sets no limit.
    int failAfterBytes;
    std::size_t size;
    std::uint32_t chunk;
    std::vector<std::uint32_t> lengthsBeforeFailure; // all reads, 0 included, when none fails
    bool fails;
};

class SimFailAfterBytesTest : public SimFileServiceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SimFailAfterBytesTest, ReadsFailOnceTheLimitWasRead)
{
    const FailureCase &c = GetParam();
    SimDeviceSettings settings = iPad();
    settings.failAfterBytes = c.failAfterBytes;
    afc_connection *connection = deviceWithSong(c.size, settings);
    // Twice: the count starts anew for each opened file.
    for (int open = 0; open < 2; ++open) {
        afc_file_ref ref = 0;
        ASSERT_EQ(library->AFCFileRefOpen(connection, kSong, AFC_FILE_MODE_READ, &ref), 0);
        std::vector<char> buffer(c.chunk);
        std::vector<std::uint32_t> lengths;
        bool failed = false;
        // Ends at the first failed read or at the first empty one. An empty read is recorded
        // before the loop ends, a failed one is not, which is why only the cases that do not fail
        // list a final 0.
        for (;;) {
            std::uint32_t length = c.chunk;
            if (library->AFCFileRefRead(connection, ref, buffer.data(), &length) != 0) {
                failed = true;
                break;
            }
            lengths.push_back(length);
            if (length == 0)
                break;
        }
        EXPECT_EQ(lengths, c.lengthsBeforeFailure);
        EXPECT_EQ(failed, c.fails);
        library->AFCFileRefClose(connection, ref);
    }
    library->AFCConnectionClose(connection);
}

// A read that would pass the limit is cut short, and the next one fails: with limit 10 and chunks
// of 4 the lengths are 4, 4, 2, then the failure. A limit of 200 on a 100 byte song is not
// reached, so it reads 64, 36, 0 just as without a limit.
INSTANTIATE_TEST_SUITE_P(
    Limits, SimFailAfterBytesTest,
    ::testing::Values(FailureCase{0, 10, 4, {}, true}, FailureCase{10, 100, 4, {4, 4, 2}, true},
                      FailureCase{int(kMiB) + 3, 3 * kMiB, kMiB, {kMiB, 3}, true},
                      FailureCase{200, 100, 64, {64, 36, 0}, false},
                      FailureCase{-1, 100, 64, {64, 36, 0}, false}),
    [](const auto &info) {
        // GoogleTest allows only letters, digits and underscores in these names, so the minus sign
        // of -1 must not get in. The limit also tells apart the cases that share size 100.
        const int limit = info.param.failAfterBytes;
        return (limit < 0 ? std::string("Never") : "After" + std::to_string(limit)) + "Size" +
               std::to_string(info.param.size);
    });

TEST_F(SimFileServiceTest, EverythingFailsOnceTheDeviceIsUnplugged)
{
    // Three chunks long, so after the one successful read there is still data left and the later
    // failure does not fall at the end of the file.
    afc_connection *connection = deviceWithSong(3 * kMiB);
    afc_file_ref ref = 0;
    ASSERT_EQ(library->AFCFileRefOpen(connection, kSong, AFC_FILE_MODE_READ, &ref), 0);
    std::vector<char> buffer(kMiB);
    std::uint32_t length = kMiB;
    ASSERT_EQ(library->AFCFileRefRead(connection, ref, buffer.data(), &length), 0);

    ASSERT_TRUE(writer.unplug("ipad"));
    // Waiting for the detach makes sure the library has noticed the unplugging before the calls
    // below are expected to fail.
    EXPECT_EQ(recorder.nextDetach(), device);
    length = kMiB;
    EXPECT_NE(library->AFCFileRefRead(connection, ref, buffer.data(), &length), 0);
    afc_dictionary *info = nullptr;
    EXPECT_NE(library->AFCFileInfoOpen(connection, kSong, &info), 0);
    EXPECT_NE(library->AFCDeviceInfoOpen(connection, &info), 0);
    // A separate variable, so that ref still names the file to close at the end.
    afc_file_ref another = 0;
    EXPECT_NE(library->AFCFileRefOpen(connection, kSong, AFC_FILE_MODE_READ, &another), 0);
    library->AFCFileRefClose(connection, ref);
    library->AFCConnectionClose(connection);
}

TEST_F(SimFileServiceTest, PathsOutOfTheDeviceAndWritingAreRefused)
{
    afc_connection *connection = deviceWithSong(10);
    // The target is relative to the link's own folder, so it leads to the device.ini beside the
    // root folder. That file exists while the device is plugged in, so a refusal is not just a
    // missing file.
    std::filesystem::create_symlink("../device.ini", writer.rootFolder("ipad") / "outside");
    std::filesystem::create_symlink("iTunes_Control", writer.rootFolder("ipad") / "inside");
    afc_dictionary *info = nullptr;
    afc_file_ref ref = 0;
    // Three ways to the same file: directly up from the root, down one folder and up two, and
    // through the link. Both the info and the open call must refuse each.
    for (const char *path : {"/../device.ini", "/iTunes_Control/../../device.ini", "/outside"}) {
        EXPECT_NE(library->AFCFileInfoOpen(connection, path, &info), 0) << path;
        EXPECT_NE(library->AFCFileRefOpen(connection, path, AFC_FILE_MODE_READ, &ref), 0) << path;
    }
    // A link that stays on the device is followed.
    EXPECT_EQ(readWhole(connection, "/inside/Music/F00/ABCD.mp3", 4), song);
    // Nothing is ever written to a device.
    EXPECT_NE(library->AFCFileRefOpen(connection, kSong, 3, &ref), 0);
    library->AFCConnectionClose(connection);
}

TEST_F(SimFileServiceTest, SeekMovesTheNextRead)
{
    afc_connection *connection = deviceWithSong(100);
    afc_file_ref ref = 0;
    ASSERT_EQ(library->AFCFileRefOpen(connection, kSong, AFC_FILE_MODE_READ, &ref), 0);
    struct Case {
        std::int64_t offset;
        std::uint32_t whence;
        // 0 for success and 1 for any failure; the loop reduces the library's result to these two
        // before comparing.
        int result;
        std::size_t expectedAt; // of the next 4 bytes read
    };
    // Each read moves the position on by 4.
    const Case cases[] = {{40, AFC_SEEK_SET, 0, 40}, {6, AFC_SEEK_CUR, 0, 50},   {-10, AFC_SEEK_END, 0, 90},
                          {-1, AFC_SEEK_SET, 1, 94}, {0, 3, 1, 98},              {0, AFC_SEEK_SET, 0, 0}};
    // Tracing the cases: a seek to 40 and a read leave the position at 44, 6 further is 50, and 10
    // before the end is 90, which leaves 94 after the read. The negative offset and the unknown
    // whence are refused and must not move it, so those reads start at 94 and 98.
    for (const auto &[offset, whence, result, expectedAt] : cases) {
        SCOPED_TRACE(std::to_string(offset) + " from " + std::to_string(whence));
        EXPECT_EQ(library->AFCFileRefSeek(connection, ref, offset, whence) == 0 ? 0 : 1, result);
        std::string bytes;
        ASSERT_EQ(readSome(connection, ref, 4, &bytes), 0);
        // At 98 only two of the 100 bytes are left; substr is cut short in the same way, so the
        // comparison still holds.
        EXPECT_EQ(bytes, song.substr(expectedAt, 4));
    }
    // A number that no open call in this test returned must be refused.
    EXPECT_NE(library->AFCFileRefSeek(connection, ref + 1, 0, AFC_SEEK_SET), 0);
    library->AFCFileRefClose(connection, ref);
    library->AFCConnectionClose(connection);
}

// A hung file service: the read gives up after the connection's bound, which
// only a test sets this short, and the connection serves on.
TEST_F(SimFileServiceTest, StalledReadTimesOutAndTheConnectionServesOn)
{
    SimDeviceSettings settings = iPad();
    settings.stallAfterBytes = 10;
    afc_connection *connection = deviceWithSong(100, settings, 100);
    // The second round shows that the timeout did not spoil the connection: a newly opened file
    // again gives 10 bytes before it stalls.
    for (int open = 0; open < 2; ++open) {
        afc_file_ref ref = 0;
        ASSERT_EQ(library->AFCFileRefOpen(connection, kSong, AFC_FILE_MODE_READ, &ref), 0);
        std::string bytes;
        // Asks for 64 bytes and must get the 10 before the stall as a success; only the next read
        // has nothing to give and runs into the bound.
        EXPECT_EQ(readSome(connection, ref, 64, &bytes), 0);
        EXPECT_EQ(bytes, song.substr(0, 10));
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(readSome(connection, ref, 64), AFC_RESULT_TIMED_OUT);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(20)); // patience only
        EXPECT_EQ(library->AFCFileRefClose(connection, ref), 0);
    }
    library->AFCConnectionClose(connection);
}

// Without a bound a stalled read waits for the device to go.
TEST_F(SimFileServiceTest, StalledReadWithoutABoundEndsWhenTheDeviceGoes)
{
    SimDeviceSettings settings = iPad();
    // Stalls the first read already, before any byte is delivered.
    settings.stallAfterBytes = 0;
    afc_connection *connection = deviceWithSong(100, settings);
    afc_file_ref ref = 0;
    ASSERT_EQ(library->AFCFileRefOpen(connection, kSong, AFC_FILE_MODE_READ, &ref), 0);
    // Runs on its own thread because the read does not return until the device is unplugged, which
    // this thread does next. Nothing waits for the read to have begun, so the result must be the
    // same if the unplugging comes first.
    auto read = std::async(std::launch::async, [&] { return readSome(connection, ref, 64); });
    ASSERT_TRUE(writer.unplug("ipad"));
    // get also waits for the thread to finish, so the file and connection it uses are closed only
    // afterwards.
    EXPECT_EQ(read.get(), AFC_RESULT_DEVICE_GONE);
    library->AFCFileRefClose(connection, ref);
    library->AFCConnectionClose(connection);
}

// The files of a dropped connection fail from then on; a connection opened
// anew resumes where the first stopped, and drops only as often as the
// settings say.
TEST_F(SimFileServiceTest, DroppedConnectionFailsAndAnotherResumesAtTheOffset)
{
    for (const int times : {1, 2}) {
        SCOPED_TRACE(times);
        SimDeviceSettings settings = iPad();
        settings.dropConnectionAfterBytes = 30;
        settings.dropConnectionTimes = times;
        afc_connection *first = deviceWithSong(100, settings);
        afc_file_ref ref = 0;
        ASSERT_EQ(library->AFCFileRefOpen(first, kSong, AFC_FILE_MODE_READ, &ref), 0);
        std::string bytes;
        EXPECT_EQ(readSome(first, ref, 64, &bytes), 0);
        EXPECT_EQ(bytes, song.substr(0, 30));
        // Kept for two checks: the read must fail, but not as if the device had gone, since it is
        // still attached and can be opened again.
        const int dropped = readSome(first, ref, 64);
        EXPECT_NE(dropped, 0);
        EXPECT_NE(dropped, AFC_RESULT_DEVICE_GONE);
        EXPECT_NE(library->AFCFileRefSeek(first, ref, 0, AFC_SEEK_SET), 0);
        // As on a USB connection, which opens the service anew: only the
        // files open at the drop are lost.
        afc_dictionary *info = nullptr;
        ASSERT_EQ(library->AFCFileInfoOpen(first, kSong, &info), 0);
        library->AFCKeyValueClose(info);
        library->AFCFileRefClose(first, ref);
        library->AFCConnectionClose(first);

        afc_connection *second = openFiles(device);
        ASSERT_EQ(library->AFCFileRefOpen(second, kSong, AFC_FILE_MODE_READ, &ref), 0);
        ASSERT_EQ(library->AFCFileRefSeek(second, ref, 30, AFC_SEEK_SET), 0);
        // With one drop allowed, it is already used up, so asking for 100 bytes gives the 70 that
        // remain from offset 30. With two, the second connection drops as well, at offset 30,
        // before this file has delivered a byte.
        if (times == 1) {
            EXPECT_EQ(readSome(second, ref, 100, &bytes), 0);
            EXPECT_EQ(bytes, song.substr(30));
        } else {
            EXPECT_NE(readSome(second, ref, 100), 0);
        }
        library->AFCFileRefClose(second, ref);
        library->AFCConnectionClose(second);
        // The next round plugs in the same device name with other settings, so this one must be
        // gone, and its detach taken from the recorder, before that begins.
        ASSERT_TRUE(writer.unplug("ipad"));
        ASSERT_EQ(recorder.nextDetach(), device);
    }
}

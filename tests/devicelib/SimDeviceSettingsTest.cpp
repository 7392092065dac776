// device.ini: what a simulated device is like.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>

#include "SimDeviceSettings.h"
#include "support/TempFolder.h"

using devicelib::SimDeviceSettings;
using Mode = SimDeviceSettings::Mode;

namespace {

// Checks how device.ini text becomes SimDeviceSettings and back. Text cases go through the
// fixture's read, which writes the file and reads it again, and expectSame compares the result
// field by field with the expected settings. Damaged files are made by kDamage and read on another
// thread under a time limit, since a reader could block on them. The last test sits at the size
// limit of 64 KiB that the JustTooLong case exceeds.
SimDeviceSettings settingsOf(const char *model, bool paired, bool validates, bool session, Mode mode, int delay,
                             int failAfter)
{
    SimDeviceSettings s;
    s.model = model;
    s.paired = paired;
    s.validates = validates;
    s.session = session;
    s.mode = mode;
    s.readDelayMs = delay;
    s.failAfterBytes = failAfter;
    return s;
}

// text is the failure message, which tells the cases of a loop apart. A field added to
// SimDeviceSettings goes unchecked until it is compared here.
void expectSame(const SimDeviceSettings &actual, const SimDeviceSettings &expected, const std::string &text)
{
    EXPECT_EQ(actual.model, expected.model) << text;
    EXPECT_EQ(actual.paired, expected.paired) << text;
    EXPECT_EQ(actual.validates, expected.validates) << text;
    EXPECT_EQ(actual.session, expected.session) << text;
    EXPECT_EQ(actual.fileService, expected.fileService) << text;
    EXPECT_EQ(actual.mode, expected.mode) << text;
    EXPECT_EQ(actual.readDelayMs, expected.readDelayMs) << text;
    EXPECT_EQ(actual.failAfterBytes, expected.failAfterBytes) << text;
    EXPECT_EQ(actual.stallAfterBytes, expected.stallAfterBytes) << text;
    EXPECT_EQ(actual.dropConnectionAfterBytes, expected.dropConnectionAfterBytes) << text;
    EXPECT_EQ(actual.dropConnectionTimes, expected.dropConnectionTimes) << text;
}

struct IniCase {
    const char *text;
    SimDeviceSettings expected;
};

// A device.ini that no writer of settings makes, as a device or a test may
// leave it: each is made at the given path.
struct DamageCase {
    const char *name;
    // An ASSERT inside make leaves only the lambda: the failure is recorded, but the test goes on
    // to read the path.
    std::function<void(const std::filesystem::path &ini)> make;
};

// JustTooLong is 23 bytes of valid settings plus 65536 semicolons, 65559 in all and so just past
// the 65536 accepted in the last test.
const DamageCase kDamage[] = {
    {"Fifo", [](const auto &ini) { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); }},
    {"Folder", [](const auto &ini) { std::filesystem::create_directory(ini); }},
    {"LinkToASoundFile",
     [](const auto &ini) {
         std::ofstream(ini.string() + ".real") << "[Device]\nModel=iPad8,1\n";
         // The target is named relative to the link's own folder. It holds valid settings, so it
         // is the link itself that must be refused.
         std::filesystem::create_symlink(ini.filename().string() + ".real", ini);
     }},
    // Sparse: taking it in whole would cost a quarter of a gigabyte.
    {"Huge",
     [](const auto &ini) {
         std::ofstream(ini) << "[Device]\nModel=iPad8,1\n";
         ASSERT_EQ(::truncate(ini.c_str(), 256LL * 1024 * 1024), 0);
     }},
    {"JustTooLong",
     [](const auto &ini) { std::ofstream(ini) << "[Device]\nModel=iPad8,1\n" << std::string(64 * 1024, ';'); }},
};

} // namespace

class SimDeviceSettingsTest : public ::testing::Test {
protected:
    // Replaces device.ini on each call, so nothing carries over between cases. The temporary
    // stream is closed at the end of its statement, before the file is read; value() throws if the
    // reader gives no settings.
    SimDeviceSettings read(const std::string &text)
    {
        std::ofstream(folder / "device.ini") << text;
        return SimDeviceSettings::read(folder / "device.ini").value();
    }

    testsupport::TempFolder folder;
};

TEST_F(SimDeviceSettingsTest, ReadsValuesAndFallsBackToDefaults)
{
    // An unknown Mode, Paired=yes and FailAfterBytes=-7 must give Normal, true and -1. ReadDelayMs
    // ends up within 0 to 60000: -5 gives 0 and 99999999 gives 60000. Case does not matter in
    // [device], mode or DFU, and keys under another section are ignored.
    const IniCase cases[] = {
        {"", settingsOf("", true, true, true, Mode::Normal, 0, -1)},
        // The commented example of the design, copied as it stands.
        {"[Device]\nModel=iPad8,1        ; the value of the device-info key \"Model\"\nPaired=0             ; 0: "
         "not paired\nValidates=0\nSession=0\nMode=normal ; normal, recovery or dfu\nReadDelayMs=25\n"
         "FailAfterBytes=4096  ; -1 never\n",
         settingsOf("iPad8,1", false, false, false, Mode::Normal, 25, 4096)},
        {"[device]\nmode=Recovery\n", settingsOf("", true, true, true, Mode::Recovery, 0, -1)},
        {"[Device]\nMode=DFU\nModel=iPhone12,1\n", settingsOf("iPhone12,1", true, true, true, Mode::Dfu, 0, -1)},
        {"[Device]\nMode=sideways\nPaired=yes\nReadDelayMs=-5\nFailAfterBytes=-7\n",
         settingsOf("", true, true, true, Mode::Normal, 0, -1)},
        {"[Device]\nReadDelayMs=99999999\n", settingsOf("", true, true, true, Mode::Normal, 60000, -1)},
        {"[Device]\nFileService=0\n", [] {
             auto s = settingsOf("", true, true, true, Mode::Normal, 0, -1);
             s.fileService = false;
             return s;
         }()},
        {"[Device]\nStallAfterBytes=5000 ; hangs\nDropConnectionAfterBytes=300\nDropConnectionTimes=2\n", [] {
             auto s = settingsOf("", true, true, true, Mode::Normal, 0, -1);
             s.stallAfterBytes = 5000;
             s.dropConnectionAfterBytes = 300;
             s.dropConnectionTimes = 2;
             return s;
         }()},
        {"[Device]\nStallAfterBytes=-9\nDropConnectionAfterBytes=x\nDropConnectionTimes=-1\n", [] {
             // A DropConnectionTimes of -1 must read as 0, while the -9 and the x leave the other
             // two fields at their defaults.
             auto s = settingsOf("", true, true, true, Mode::Normal, 0, -1);
             s.dropConnectionTimes = 0;
             return s;
         }()},
        {"[Other]\nModel=iPad8,1\nPaired=0\n", settingsOf("", true, true, true, Mode::Normal, 0, -1)},
    };
    for (const IniCase &c : cases)
        expectSame(read(c.text), c.expected, c.text);
}

TEST_F(SimDeviceSettingsTest, MissingFileGivesDefaults)
{
    expectSame(SimDeviceSettings::read(folder / "absent.ini").value(), SimDeviceSettings{}, "absent");
}

TEST_F(SimDeviceSettingsTest, WrittenTextReadsBackTheSame)
{
    // These include the edges 60000 and 0: a failAfterBytes of 0 must survive as 0 and not turn
    // into the -1 of never.
    for (const SimDeviceSettings &s : {settingsOf("iPad13,4", false, true, false, Mode::Dfu, 10, 1048576),
                                       settingsOf("iPad8,1", true, false, true, Mode::Recovery, 0, -1),
                                       settingsOf("iPad6,11", true, true, true, Mode::Normal, 60000, 0)})
        expectSame(read(s.iniText()), s, s.iniText());
}

// The reader runs on the thread that watches the devices: a device.ini it
// would block on or take in whole must give a defined answer at once.
TEST_F(SimDeviceSettingsTest, DamagedFileIsReportedNotBlockedOnOrTakenInWhole)
{
    for (const DamageCase &c : kDamage) {
        const auto ini = folder / (std::string(c.name) + ".ini");
        c.make(ini);
        std::string damage;
        auto reading = std::async(std::launch::async, [&] { return SimDeviceSettings::read(ini, &damage); });
        if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // A writer that comes and goes ends a read blocked on a FIFO, so
            // that the test itself ends.
            ADD_FAILURE() << c.name << ": the read blocks";
            // O_NONBLOCK keeps this open from blocking in turn: with no reader on the FIFO it
            // fails. With one, opening and closing lets the reader see end of file, so get() below
            // returns.
            const int writer = ::open(ini.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        // get() also waits for the reading thread to finish, which must come before damage is
        // looked at.
        EXPECT_FALSE(reading.get().has_value()) << c.name;
        EXPECT_FALSE(damage.empty()) << c.name;
    }
}

TEST_F(SimDeviceSettingsTest, FileOfTheLargestSizeTakenIsRead)
{
    const std::string text = "[Device]\nModel=iPad8,1\n";
    // 23 bytes of settings and 65513 semicolons make exactly 65536 bytes. The padding is one
    // comment line, so the model must still come through.
    const auto settings = read(text + std::string(64 * 1024 - text.size(), ';'));
    EXPECT_EQ(settings.model, "iPad8,1");
}

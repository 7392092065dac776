// device.ini: what a simulated device is like.
#include <gtest/gtest.h>

#include <fstream>

#include "SimDeviceSettings.h"
#include "support/TempFolder.h"

using devicelib::SimDeviceSettings;
using Mode = SimDeviceSettings::Mode;

namespace {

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
}

struct IniCase {
    const char *text;
    SimDeviceSettings expected;
};

} // namespace

class SimDeviceSettingsTest : public ::testing::Test {
protected:
    SimDeviceSettings read(const std::string &text)
    {
        std::ofstream(folder / "device.ini") << text;
        return SimDeviceSettings::read(folder / "device.ini");
    }

    testsupport::TempFolder folder;
};

TEST_F(SimDeviceSettingsTest, ReadsValuesAndFallsBackToDefaults)
{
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
        {"[Other]\nModel=iPad8,1\nPaired=0\n", settingsOf("", true, true, true, Mode::Normal, 0, -1)},
    };
    for (const IniCase &c : cases)
        expectSame(read(c.text), c.expected, c.text);
}

TEST_F(SimDeviceSettingsTest, MissingFileGivesDefaults)
{
    expectSame(SimDeviceSettings::read(folder / "absent.ini"), SimDeviceSettings{}, "absent");
}

TEST_F(SimDeviceSettingsTest, WrittenTextReadsBackTheSame)
{
    for (const SimDeviceSettings &s : {settingsOf("iPad13,4", false, true, false, Mode::Dfu, 10, 1048576),
                                       settingsOf("iPad8,1", true, false, true, Mode::Recovery, 0, -1),
                                       settingsOf("iPad6,11", true, true, true, Mode::Normal, 60000, 0)})
        expectSame(read(s.iniText()), s, s.iniText());
}

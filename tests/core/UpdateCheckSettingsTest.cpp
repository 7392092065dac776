/*
 * Reads the update domain and scramble key from an INI-style file. The two are settled apart: a
 * missing file leaves the domain empty, while a missing or malformed key gives way to the default.
 */
#include "core/UpdateCheckSettings.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Dereferenced unchecked before any test runs, so the default text must itself be a valid key.
const core::ScrambleKey kDefaultKey = *core::ParseScrambleKey(core::kDefaultScrambleKeyHex);

TEST(UpdateSettings, MissingFileGivesNoDomainAndTheDefaultKey)
{
    testsupport::TempFolder folder;
    const auto settings = core::ReadUpdateSettings(folder / "ipdesp.dll");
    EXPECT_EQ(settings.domain, "");
    EXPECT_EQ(settings.key, kDefaultKey);
}

TEST(UpdateSettings, ReadsDomainAndKeyFromTheUpdateSection)
{
    testsupport::TempFolder folder;
    // The domain under [Main] must be passed over; section and key names match in either case, and
    // spaces around the value go.
    std::ofstream(folder / "ipdesp.dll") << "[Main]\nDomain=wrong.test\n[update]\ndomain= example.test \nKEY=0102040810204080\n";
    const auto settings = core::ReadUpdateSettings(folder / "ipdesp.dll");
    EXPECT_EQ(settings.domain, "example.test");
    EXPECT_EQ(settings.key, (core::ScrambleKey{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}));
}

TEST(UpdateSettings, KeyMustBeSixteenHexDigits)
{
    EXPECT_EQ(core::ParseScrambleKey("a0B1c2D3e4F5a6B7"),
              (core::ScrambleKey{0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0xA6, 0xB7}));
    // In turn: empty, 15 digits, 17 digits, a G, and 16 characters that start with 0x.
    for (const char *bad : {"", "010204081020408", "01020408102040800", "0102040810204G80", "0x02040810204080"})
        EXPECT_FALSE(core::ParseScrambleKey(bad)) << bad;

    testsupport::TempFolder folder;
    std::ofstream(folder / "ipdesp.dll") << "[Update]\nKey=12345\n";
    EXPECT_EQ(core::ReadUpdateSettings(folder / "ipdesp.dll").key, kDefaultKey);
}

} // namespace

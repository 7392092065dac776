// The status line's cut: 46 bytes, then "...", never inside a character.
#include <gtest/gtest.h>

#include <string>

#include "browser/FrmMain.h"

namespace {

struct StatusCase {
    const char *name;
    std::string text;
    std::string shown;
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.name;
}


class StatusLine : public testing::TestWithParam<StatusCase> {};

} // namespace

TEST_P(StatusLine, IsCutAfter46BytesAtACharacterBoundary)
{
    EXPECT_EQ(TFormMain::StatusText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusLine,
    testing::Values(StatusCase{"Empty", "", ""},
                    StatusCase{"FortySixBytesUnchanged", std::string(46, 'a'), std::string(46, 'a')},
                    StatusCase{"FortySevenBytesCut", std::string(47, 'a'), std::string(46, 'a') + "..."},
                    // "é" takes bytes 45 and 46: it does not fit and goes whole.
                    StatusCase{"TwoByteCharacterAtTheCut", std::string(45, 'a') + "\xC3\xA9" + "b",
                               std::string(45, 'a') + "..."},
                    // "東" takes bytes 44 to 46: it just fits.
                    StatusCase{"ThreeByteCharacterEndingAtTheCut", std::string(43, 'a') + "\xE6\x9D\xB1" + "b",
                               std::string(43, 'a') + "\xE6\x9D\xB1" + "..."},
                    StatusCase{"ThreeByteCharacterAcrossTheCut", std::string(44, 'a') + "\xE6\x9D\xB1",
                               std::string(44, 'a') + "..."}),
    [](const auto &info) { return std::string(info.param.name); });

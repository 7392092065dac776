// The interface text table: the language file's lines, the language code
// from the registry, and the texts put into the window.
#include "MainWindowFixture.h"

#include <fstream>

#include <QAction>

#include "browser/FrmReport.h"
#include "browser/LngTexts.h"
#include "controls/TCVKButton.h"
#include "controls/TXP_Button.h"
#include "controls/TsPanel.h"
#include "platform/RegistryKey.h"

namespace {

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The bytes are a std::string because one case carries a NUL.
struct SplitCase {
    const char *name;
    std::string bytes;
    std::vector<std::string> lines;
};

// GoogleTest finds this by its name and argument types and then prints a failing case by its name
// instead of its raw bytes.
void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}


class LanguageFileLines : public testing::TestWithParam<SplitCase> {};

void writeFile(const std::filesystem::path &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

void setLanguage(const std::string &code)
{
    // A failed assertion leaves only this helper; the calling test runs on.
    ASSERT_TRUE(platform::RegistryKey::openCurrentUser("Software\\Olvarn Corvisk")->writeString("LA", code));
}

} // namespace

TEST_P(LanguageFileLines, SplitAsTheFileMeansThem)
{
    EXPECT_EQ(LngTexts::splitLines(GetParam().bytes), GetParam().lines);
}

// A pair \r\n is one break, while a lone \r or \n is a break too: "a\n\n\r\n\rb" has four breaks
// and so five lines, three of them empty. The NUL case passes its length of 7, since the string
// would otherwise end at the NUL. The byte order mark is a literal of its own because the F of
// "File" would be read as another hex digit of \xBF.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageFileLines,
    testing::Values(SplitCase{"Empty", "", {}},
                    SplitCase{"EveryLineBreak", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
                    SplitCase{"BreakAfterTheLastLineAddsNone", "a\nb\r\n", {"a", "b"}},
                    SplitCase{"EmptyLinesCount", "a\n\n\r\n\rb", {"a", "", "", "", "b"}},
                    SplitCase{"BlanksStay", "  \n x ", {"  ", " x "}},
                    SplitCase{"NulEndsTheFile", std::string("a\nb\0c\nd", 7), {"a", "b"}},
                    SplitCase{"ByteOrderMarkIsPartOfLineZero", "\xEF\xBB\xBF" "File\nCopy",
                              {"\xEF\xBB\xBF" "File", "Copy"}}),
    [](const auto &info) { return std::string(info.param.name); });

using LanguageFile = MainWindowFixture;

TEST_F(LanguageFile, TwentyLinesTranslateIdsZeroToNineteenAndEmptyLinesKeepTheDefault)
{
    // Code and file must both be in place before openWindow, as the window takes its texts while
    // it is made.
    setLanguage("de");
    std::string file;
    for (int id = 0; id < 20; ++id)
        file += (id == 4 ? "" : id == 5 ? "   " : "L" + std::to_string(id)) + "\r\n";
    writeFile(programFolder / "de.lng", "\xEF\xBB\xBF" + file);
    TFormMain &window = openWindow();

    EXPECT_EQ(GetLngText(0, "File"), QString::fromUtf8("\xEF\xBB\xBF" "L0")); // the mark stays
    EXPECT_EQ(window.ButtonCopy->Caption(), "L1");
    EXPECT_EQ(window.Notifier->Caption(), "L3");
    EXPECT_EQ(GetLngText(text::Stop), "Stop");  // empty line 4
    EXPECT_EQ(GetLngText(text::SelectAll), "   "); // blanks replace the text
    EXPECT_EQ(GetLngText(text::Ok), "L13");
    EXPECT_EQ(GetLngText(text::RemindMeLater), "Remind Me Later"); // beyond the file
    EXPECT_EQ(GetLngText(text::NoSongSelected), QString::fromUtf8(text::NoSongSelected.english));
}

// The report is made with the window, before the texts are loaded; it must
// still show the file's texts.
TEST_F(LanguageFile, TheReportShowsTheFilesTexts)
{
    setLanguage("de");
    std::string file;
    // The last line written is the one for OpenDirectory, "L37", so the file is just long enough
    // for the texts checked below.
    for (int id = 0; id <= text::OpenDirectory.id; ++id)
        file += "L" + std::to_string(id) + "\n";
    writeFile(programFolder / "de.lng", file);
    TFormMain &window = openWindow();

    ASSERT_NE(window.FormReport, nullptr);
    EXPECT_EQ(window.FormReport->OpenDir->Caption(), "L37");
    EXPECT_EQ(window.FormReport->SelectAllAlbum->text(), "L37");
    EXPECT_EQ(window.FormReport->CloseButton->Caption(), "L14");
}

TEST_F(LanguageFile, ACodeWithoutItsFileShowsEnglishUnderTheCodesSiteAndIsWrittenBack)
{
    // No de.lng is written, so the code is kept for the site while the texts fall back to English.
    setLanguage("de");
    TFormMain &window = openWindow();
    EXPECT_EQ(window.LangCode, "de");
    EXPECT_EQ(window.SitePrefix, "http://de.");
    EXPECT_EQ(window.ButtonCopy->Caption(), "Copy");
    EXPECT_EQ(window.Notifier->Caption(), "Waiting For iPad");

    setLanguage("fr"); // changed behind the window's back: the close writes its own
    window.close();
    // The window object still exists here, so it was the close, not the destructor, that put "de"
    // back over "fr".
    EXPECT_EQ(platform::RegistryKey::openCurrentUser("Software\\Olvarn Corvisk")->readString("LA"), "de");
}

TEST_F(LanguageFile, WithoutACodeTheLanguageIsEnglish)
{
    TFormMain &window = openWindow();
    EXPECT_EQ(window.LangCode, "en");
    EXPECT_EQ(window.SitePrefix, "http://www.");
    EXPECT_EQ(window.ButtonCopy->Caption(), "Copy");
}

TEST_F(LanguageFile, ACodeThatWouldChangeTheSiteAddressIsNotUsed)
{
    setLanguage("evil.example/x?");
    TFormMain &window = openWindow();
    EXPECT_EQ(window.LangCode, "en");
    EXPECT_EQ(window.SitePrefix, "http://www.");
}

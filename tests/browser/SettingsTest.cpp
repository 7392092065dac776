// The settings file "ipdesp.dll": column widths and switches read at the
// start, widths written back on close.
#include "MainWindowFixture.h"

#include <fstream>

#include "browser/DialogHooks.h"
#include "platform/ProfileFile.h"

using Settings = MainWindowFixture;

TEST_F(Settings, WidthsAreDecimalOrHexadecimalAndAnythingElseIsTheDefault)
{
    std::ofstream(programFolder / "ipdesp.dll") << "[colwidth]\n0=16\n3=0x64\n4=wide\n5=120\n6=0x\n";
    TFormMain &window = openWindow();
    ASSERT_EQ(window.SavedColWidths.size(), 12);
    EXPECT_EQ(window.SavedColWidths[0], "0"); // column 0 keeps its own width
    EXPECT_EQ(window.SavedColWidths[3], "100");
    EXPECT_EQ(window.SavedColWidths[4], "80");
    EXPECT_EQ(window.SavedColWidths[5], "120");
    EXPECT_EQ(window.SavedColWidths[6], "80");
    EXPECT_EQ(window.SavedColWidths[11], "80");
}

TEST_F(Settings, AMissingFileGivesEveryDefaultAndTheCloseWritesTheWidths)
{
    TFormMain &window = openWindow();
    EXPECT_EQ(window.SavedColWidths, QStringList({"0", "80", "80", "80", "80", "80", "80", "80", "80", "80", "80", "80"}));
    window.close();
    const platform::ProfileFile settings(programFolder / "ipdesp.dll");
    EXPECT_EQ(settings.keys("COLWIDTH"),
              (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
}

// Settings lost in silence would come back as they were at the next start:
// a settings file that cannot be written is said once, when the window shows.
TEST_F(Settings, ASettingsFileThatCannotBeWrittenIsSaidAtTheStart)
{
    std::filesystem::create_directory(programFolder / "ipdesp.dll");
    TFormMain &window = openWindow();
    ASSERT_EQ(DialogHooks::shownMessages().size(), 1);
    EXPECT_EQ(DialogHooks::shownMessages().front().toStdString(),
              "Your settings cannot be saved in " + (programFolder / "ipdesp.dll").string() + ": it is not a file");
    window.close();
    EXPECT_EQ(DialogHooks::shownMessages().size(), 1);
}

TEST_F(Settings, AnUnwritableSettingsFileAtTheCloseIsLoggedAndTheCloseGoesOn)
{
    TFormMain &window = openWindow();
    // A folder in the place of the settings file: it cannot be written.
    std::filesystem::create_directory(programFolder / "ipdesp.dll");
    window.close();
    // A message now would hold up the end of a session.
    EXPECT_TRUE(DialogHooks::shownMessages().isEmpty());
    EXPECT_EQ(connectorProcesses(), 0);
    const platform::ProfileFile log(programFolder / "apcesp.cnt");
    ASSERT_EQ(log.keys("Error Log").size(), 1u);
    EXPECT_EQ(log.readString("Error Log", log.keys("Error Log").front()).rfind("WriteIniFile:", 0), 0u);
}

// The error log "apcesp.cnt": its keys, same-second replacement, and that
// it never fails visibly.
#include <gtest/gtest.h>

#include <QLocale>

#include "browser/TLogClass.h"
#include "platform/ProfileFile.h"
#include "support/TempFolder.h"

namespace {

// The log folder is static state of TLogClass, shared by the whole process. The constructor body
// runs once the temporary folder exists, and the destructor body runs before that member is
// removed, so the log never points at a deleted folder.
class ErrorLog : public testing::Test {
protected:
    ErrorLog() { TLogClass::SetFolder(folder.withSeparator()); }
    ~ErrorLog() override { TLogClass::SetFolder({}); }

    platform::ProfileFile log() const { return platform::ProfileFile(folder / "apcesp.cnt"); }

    testsupport::TempFolder folder;
    const QDateTime afternoon{QDate(2026, 3, 5), QTime(14, 7, 9)};
};

} // namespace

TEST_F(ErrorLog, KeyIsTheShortDateABlankAndTheLongTimeAndAtMidnightTheDateAlone)
{
    const QString date = QLocale::system().toString(afternoon.date(), QLocale::ShortFormat);
    const std::string key = TLogClass::EntryKey(afternoon);
    // rfind with position 0 can only match at the start, so this tests a prefix.
    EXPECT_EQ(key.rfind(date.toStdString() + " ", 0), 0u) << key;
    // The hour is not checked, because a system locale may write it as 14 or as 2; the minute
    // holds a 7 in either case.
    EXPECT_NE(key.find("7"), std::string::npos);
    EXPECT_NE(key.find("09"), std::string::npos) << "seconds belong to the key: " << key;
    EXPECT_EQ(TLogClass::EntryKey(QDateTime(afternoon.date(), QTime(0, 0))), date.toStdString());
}

TEST_F(ErrorLog, EntriesOfTheSameSecondReplaceEachOtherAndOthersAccumulateInOrder)
{
    TLogClass::WriteLog("DisPlaySongs:first", afternoon);
    // 400 ms after 14:07:09 is still 14:07:09, so this entry gets the first one's key and replaces
    // it; four writes leave three keys.
    TLogClass::WriteLog("DisPlaySongs:second", afternoon.addMSecs(400));
    TLogClass::WriteLog("DisPlayOther:later", afternoon.addSecs(1));
    TLogClass::WriteLog("FormShow:next day", afternoon.addDays(1));

    const auto keys = log().keys("Error Log");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], TLogClass::EntryKey(afternoon));
    EXPECT_EQ(log().readString("Error Log", keys[0]), "DisPlaySongs:second");
    EXPECT_EQ(log().readString("Error Log", keys[1]), "DisPlayOther:later");
    EXPECT_EQ(log().readString("Error Log", keys[2]), "FormShow:next day");
}

TEST_F(ErrorLog, ALineBreakInAMessageStaysInItsOneEntry)
{
    // The file holds one entry per line, so the break has to become a blank.
    TLogClass::WriteLog("ReadIniFile:line one\nline two", afternoon);
    const auto keys = log().keys("Error Log");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(log().readString("Error Log", keys[0]), "ReadIniFile:line one line two");
}

TEST_F(ErrorLog, AFolderThatCannotBeWrittenLosesTheEntryQuietly)
{
    // Read-only even for the super-user.
    TLogClass::SetFolder("/proc/");
    EXPECT_NO_THROW(TLogClass::WriteLog("FormCreate:lost"));
    EXPECT_FALSE(std::filesystem::exists("/proc/apcesp.cnt"));
}

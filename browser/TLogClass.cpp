#include "TLogClass.h"

#include <QLocale>

#include "platform/DataFolder.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"

namespace {

std::string &logFolder()
{
    static std::string folder;
    return folder;
}

// The locale's long time format without its time zone, which the log has no
// use for ("t" is Qt's time zone field).
QString longTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.simplified();
}

} // namespace

void TLogClass::SetFolder(std::string folder)
{
    logFolder() = std::move(folder);
}

std::string TLogClass::LogFile()
{
    const std::string folder =
        logFolder().empty() ? platform::dataFolders(platform::programFolder()).settings : logFolder();
    return folder + std::string(platform::kErrorLogName);
}

std::string TLogClass::EntryKey(const QDateTime &when)
{
    const QLocale locale = QLocale::system();
    QString key = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() != QTime(0, 0))
        key += QLatin1Char(' ') + locale.toString(when.time(), longTimeFormat(locale));
    return key.toStdString();
}

void TLogClass::WriteLog(std::string_view message)
{
    WriteLog(message, QDateTime::currentDateTime());
}

void TLogClass::WriteLog(std::string_view message, const QDateTime &when)
{
    try {
        platform::ProfileFile log(LogFile());
        log.writeString("Error Log", EntryKey(when), message);
    } catch (...) {
        // The log is for support; losing an entry must never disturb the user.
    }
}

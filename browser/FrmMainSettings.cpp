// The settings of TFormMain: the settings file "ipdesp.dll" in the data
// folder and the language code in the registry.
#include "FrmMain.h"

#include <stdexcept>

#include "DialogHooks.h"
#include "FrmReport.h"
#include "MainWindowLayout.h"
#include "TLogClass.h"
#include "platform/DataFolder.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryKey.h"
#include "platform/WritableFolder.h"

namespace {

constexpr std::string_view kRegistryKey = "Software\\Olvarn Corvisk";
// The columns whose widths [COLWIDTH] lists; the detail columns keep theirs in SongColumns.
constexpr int kColumnCount = TSongGridRows::kFirstDetailColumn;
constexpr int kDefaultColumnWidth = 80;
// Where the last run went; a key of this port, empty until a run has gone somewhere.
constexpr std::string_view kCopyOutSection = "CopyOut";
constexpr std::string_view kLastFolderKey = "LastFolder";
// The copy options: the layout by name, two switches of 0 or 1.
constexpr std::string_view kLayoutKey = "Layout";
constexpr std::string_view kSkipExistingKey = "SkipExisting";
constexpr std::string_view kWritePlaylistsKey = "WritePlaylists";

// A language code becomes part of a file name and of the site's host name;
// anything but a short run of letters, digits, "-" and "_" is not a code.
bool isLanguageCode(std::string_view code)
{
    if (code.empty() || code.size() > 16)
        return false;
    for (const char c : code) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

std::string withTrailingSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string settingsFile(const std::string &settingsDir)
{
    return settingsDir + std::string(platform::kSettingsFileName);
}

} // namespace

void TFormMain::ReadRegistry()
{
    ProgramDir = options_.programDir.empty() ? platform::programFolder() : withTrailingSeparator(options_.programDir);
    const platform::DataFolders data = platform::dataFolders(ProgramDir);
    SettingsDir = data.settings;
    CacheDir = data.cache;
    TLogClass::SetFolder(SettingsDir);
    LangCode = "en";
    try {
        const auto key = platform::RegistryKey::openCurrentUser(kRegistryKey);
        if (!key)
            throw std::runtime_error("no configuration folder for the registry");
        const std::optional<std::string> value = key->readString("LA");
        if (value && !value->empty()) {
            if (!isLanguageCode(*value))
                throw std::runtime_error("the language code \"" + *value + "\" is not one; using \"en\"");
            LangCode = *value;
        }
    } catch (const std::exception &error) {
        TLogClass::WriteLog(std::string("ReadRegistry:") + error.what());
    }
    SitePrefix = LangCode == "en" ? "http://www." : "http://" + LangCode + ".";
}

void TFormMain::ReadIniFile()
{
    try {
        const platform::ProfileFile settings(settingsFile(SettingsDir));
        SetSearchBoxVisible(settings.readInteger("Visible", "SearchBox", 1) != 0);
        SetCategoryListsVisible(settings.readInteger("Visible", "ArtistList", 1) != 0,
                                settings.readInteger("Visible", "AlbumList", 1) != 0,
                                settings.readInteger("Visible", "FileTypeList", 1) != 0);
        for (int n = 0; n < kColumnCount; ++n) {
            const int width = settings.readInteger("COLWIDTH", std::to_string(n), kDefaultColumnWidth);
            // Column 0 has a fixed width of its own.
            SavedColWidths << (n == 0 ? QStringLiteral("0") : QString::number(width));
        }
        SongColumns.Read(settings);
        RestoreWindowSize(settings.readInteger("Window", "Width", layout::kClientSize.width()),
                          settings.readInteger("Window", "Height", layout::kClientSize.height()),
                          settings.readInteger("Window", "Maximized", 0) != 0);
        RestoreReportSize(settings.readInteger("Window", "ReportWidth", TFormReport::kClientWidth),
                          settings.readInteger("Window", "ReportHeight", TFormReport::kClientHeight));
        LastCopyFolder = settings.readString(kCopyOutSection, kLastFolderKey, "");
        ReadCopySettings(settings);
    } catch (const std::exception &error) {
        TLogClass::WriteLog(std::string("ReadIniFile:") + error.what());
    }
}

void TFormMain::ReadCopySettings(const platform::ProfileFile &settings)
{
    // An unknown name (a newer version's layout, a typing error) gives the
    // layout the program always had.
    const auto layout = core::CopyLayoutNamed(settings.readString(kCopyOutSection, kLayoutKey, ""));
    CopySettings.Layout = layout.value_or(core::TCopyLayout::Title);
    CopySettings.SkipExisting =
        settings.readInteger(kCopyOutSection, kSkipExistingKey, core::SkipExistingByDefault(CopySettings.Layout)) != 0;
    CopySettings.WritePlaylists = settings.readInteger(kCopyOutSection, kWritePlaylistsKey, 0) != 0;
}

bool TFormMain::WriteCopySettings(platform::ProfileFile &settings) const
{
    return settings.writeString(kCopyOutSection, kLayoutKey, core::CopyLayoutName(CopySettings.Layout)) &&
           settings.writeInteger(kCopyOutSection, kSkipExistingKey, CopySettings.SkipExisting ? 1 : 0) &&
           settings.writeInteger(kCopyOutSection, kWritePlaylistsKey, CopySettings.WritePlaylists ? 1 : 0);
}

void TFormMain::WriteIniFile()
{
    const std::string file = settingsFile(SettingsDir);
    try {
        platform::ProfileFile settings(file);
        for (int n = 0; n < kColumnCount; ++n) {
            if (!settings.writeInteger("COLWIDTH", std::to_string(n), SongGridColumnWidth(n)))
                throw std::runtime_error("cannot write " + file);
        }
        KeepSongGridDetailWidths();
        if (!SongColumns.Write(settings))
            throw std::runtime_error("cannot write " + file);
        const QSize size = NormalWindowSize();
        if (!settings.writeInteger("Window", "Width", size.width()) ||
            !settings.writeInteger("Window", "Height", size.height()) ||
            !settings.writeInteger("Window", "Maximized", isMaximized() ? 1 : 0) ||
            !settings.writeInteger("Window", "ReportWidth", ReportSize().width()) ||
            !settings.writeInteger("Window", "ReportHeight", ReportSize().height()) ||
            (!LastCopyFolder.empty() && !settings.writeString(kCopyOutSection, kLastFolderKey, LastCopyFolder)) ||
            !WriteCopySettings(settings))
            throw std::runtime_error("cannot write " + file);
    } catch (const std::exception &error) {
        // Said at the start already, if it could be known; a message now
        // would hold up the end of a session.
        TLogClass::WriteLog(std::string("WriteIniFile:") + error.what());
    }
}

void TFormMain::CheckSettingsCanBeSaved()
{
    // Lost in silence, they would come back as they were at the next start.
    const std::string file = settingsFile(SettingsDir);
    const std::string problem = platform::fileWriteProblem(file);
    if (problem.empty())
        return;
    TLogClass::WriteLog("CheckSettingsCanBeSaved:" + file + ": " + problem);
    DialogHooks::message(this, GetLngText(text::CannotSaveSettings)
                                   .arg(QString::fromStdString(file), QString::fromStdString(problem)));
}

void TFormMain::WriteRegistry()
{
    try {
        auto key = platform::RegistryKey::openCurrentUser(kRegistryKey);
        if (!key)
            throw std::runtime_error("no configuration folder for the registry");
        if (!key->writeString("LA", LangCode))
            throw std::runtime_error("cannot write the registry");
    } catch (const std::exception &error) {
        TLogClass::WriteLog(std::string("WriteRegistry:") + error.what());
    }
}

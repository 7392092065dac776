// The window's identity on the desktop against the desktop entry that is
// installed: the desktop matches the two by these names, and a mismatch
// only shows as a second, iconless task bar entry.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <gtest/gtest.h>

#include "browser/DesktopIdentity.h"

namespace {

// The value of key in the [Desktop Entry] group; empty when not there.
QString DesktopEntryValue(const QString &file, const QString &key)
{
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&entry);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith('['))
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
        else if (inMainGroup && line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return {};
}

TEST(DesktopIdentity, MatchesTheInstalledDesktopEntry)
{
    const QString entry = QStringLiteral(DESKTOP_ENTRY);
    ASSERT_TRUE(QFileInfo::exists(entry)) << DESKTOP_ENTRY;
    SetDesktopIdentity();

    // Wayland: the app id names the entry's file.
    EXPECT_EQ(QGuiApplication::desktopFileName() + ".desktop", QFileInfo(entry).fileName());
    // X11: Qt's xcb plugin makes the application name the class of WM_CLASS.
    const QString wmClass = DesktopEntryValue(entry, QStringLiteral("StartupWMClass"));
    EXPECT_FALSE(wmClass.isEmpty());
    EXPECT_EQ(QGuiApplication::applicationName(), wmClass);
}

} // namespace

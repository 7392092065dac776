#include "DesktopIdentity.h"

#include <QGuiApplication>

void SetDesktopIdentity()
{
    QGuiApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kDesktopEntryName));
}

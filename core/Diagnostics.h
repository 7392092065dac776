#pragma once

#include <QLoggingCategory>

// Diagnostics of the main program, off by default; switched on with
// QT_LOGGING_RULES="corvisk.*=true" (or one of them):
//   corvisk.status   every status text as it is set
//   corvisk.channel  every message the main window receives (number and text);
//                    on when the window starts, it also lets the connector's
//                    trace reach the window's standard output
//   corvisk.timing   how long each library load and each grid or list fill took
Q_DECLARE_LOGGING_CATEGORY(lcStatus)
Q_DECLARE_LOGGING_CATEGORY(lcChannel)
Q_DECLARE_LOGGING_CATEGORY(lcTiming)

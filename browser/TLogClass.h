#pragma once

#include <QDateTime>

#include <string>
#include <string_view>

// The error log "apcesp.cnt": an INI-form file in the data folder,
// section "Error Log", one entry per error keyed by the local date and time
// (short date, a blank, long time; the date alone at midnight). An entry in
// the same second as an earlier one replaces it. Line breaks in a message
// are written as blanks, since an entry is one line.
//
// Before the main window knows its data folder, entries go to the data
// folder of the running program's file (the same folder, found directly).
// Threading: UI thread only (no worker thread writes the log). State: the
// folder only.
class TLogClass {
public:
    // Adds one entry; never fails visibly (an entry that cannot be written is lost).
    static void WriteLog(std::string_view message);
    // The same with an explicit time (tests).
    static void WriteLog(std::string_view message, const QDateTime &when);

    // The folder of the log, with its trailing separator; set once the
    // data folder is known.
    static void SetFolder(std::string folder);
    static std::string LogFile();

    // The key of an entry written at when, in the user's regional formats.
    static std::string EntryKey(const QDateTime &when);
};

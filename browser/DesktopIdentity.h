#pragma once

// How the desktop tells the main window apart and finds its desktop entry.
// The entry (packaging/olvarn-corvisk.desktop) must say the same: a test
// compares them.

// The desktop entry's file name without ".desktop"; also the Wayland app id.
inline constexpr char kDesktopEntryName[] = "olvarn-corvisk";

// The program's name as a person reads it: the title of its dialogs and
// of the report window in a window list (the desktop entry's Name).
inline constexpr char kProgramName[] = "Olvarn Corvisk";

// The application title. Qt's X11 plugin makes it the class of the window's
// WM_CLASS, which the entry names as its StartupWMClass.
inline constexpr char kApplicationTitle[] = "Olvarn Fenmarl";

// Gives the application both. Main thread, once the QApplication exists.
void SetDesktopIdentity();

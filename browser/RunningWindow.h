#pragma once

// One window per user session: a second start brings the first to the front
// instead of opening a window that would share (and, on closing, stop) the
// connector of the first.

// Who answers to the main window's name when a window is about to open.
enum class TRunningMainWindow {
    None,         // nobody: this one opens
    Window,       // one of our windows, which has come to the front
    OtherProgram, // a program of ours that is no window (corvisk-copy) and uses the connector
};

// Asks whoever answers to the main window's name to come to the front. UI
// thread, before the window's own endpoint exists.
TRunningMainWindow BringRunningWindowToFront();

#pragma once

#include <string>

// Whether what the device library of a program folder needs is present on
// this machine (for real iPads: the usbmuxd daemon; simulated ones need
// nothing). Asks libcorviskdevice.so in programDir; false when it cannot be
// loaded. Loads and unloads the library; call on one thread at a time.
bool deviceSupportPresent(const std::string &programDir);

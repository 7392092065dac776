#pragma once

// Where the program sends the user when the device support is missing: the
// page of usbmuxd, the daemon through which Linux reaches iPads.
inline constexpr char kDeviceSupportPage[] = "https://github.com/libimobiledevice/usbmuxd";
inline constexpr char kDeviceSupportMissing[] =
    "usbmuxd is required, please install usbmuxd (sudo apt-get install usbmuxd)";

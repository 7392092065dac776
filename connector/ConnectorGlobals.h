#pragma once

#include <cstdint>
#include <string>

#include "MobileDeviceLibrary.h"
#include "platform/WindowMessages.h"

// The connector's process-wide state, defined in main.cpp. Plain values
// without locks: only the main thread touches them, because device
// notifications are handed from the library's thread to the main loop.

extern platform::WindowHandle selfhwnd;       // our hidden window, sent as wParam
extern platform::WindowHandle MainFormHandle; // the main window, looked up once; 0 if absent
extern std::string SelfPath;                  // our program folder, one trailing "/"
extern std::string CachePath;                 // where the database copies go, one trailing "/"
extern am_device *iPhone;                     // device of the latest notification, held (AMDeviceRetain)
extern bool connected;                        // outcome of the latest connect()
extern std::uint32_t socket_fd;               // file service started on the latest connected device
extern afc_connection *GhAFC;                 // its connection: database fetches and song copies
extern std::uint64_t servedDeviceNumber;      // the iPad GhAFC serves, as its "6" named it; 0: none
extern bool forceterminate;                   // a terminate request is pending

extern MobileDeviceLibrary mobiledevice;

// Set while a song copy or a device notification is being handled, up to and
// including its last send to the main window: copy requests arriving
// meanwhile wait, so two users of GhAFC (or of the copy buffer) never overlap.
extern bool fileservicebusy;

#pragma once

#include <cstdint>

#include "corviskdevice.h"

// The road of a device attach and detach.
//
// Threading: device_notification_callback runs on the device library's
// thread and only hands the notification to the main loop (cookie: the
// loop's platform::TaskPoster, which must outlive the subscription). All
// other functions run on the main thread, in that loop, never inside a song
// copy.

void device_notification_callback(am_device_notification_callback_info *info, void *cookie);

// Handles one attach (connect, file service, iPad check, "6", database fetch,
// "7" or "1") or detach ("4") of device; other messages are ignored. The
// devices attached are held until their detach: when the iPad serving the
// copies goes, the latest one still attached that is an iPad is announced
// and serves them, as on its attach.
void dealwith_device_notification(am_device *device, std::uint32_t message);

// Opens the file service of the iPad serving copies anew in place of
// dropped, when dropped is GhAFC: closes it (and the files open on it) and
// makes the new connection GhAFC. Null when dropped is not GhAFC or the
// service cannot be had again (the iPad went, say); nothing changes then.
// For a song copy whose connection dropped: no one else holds GhAFC then.
afc_connection *reopenServingFileService(afc_connection *dropped);

// Connects to iPhone and checks that it is paired, validates and gives a
// session. Never pairs a device itself.
bool connect();

// Devices in DFU or recovery mode are left alone.
void dfu_connect_callback(am_recovery_device *device);
void recovery_connect_callback(am_recovery_device *device);
void dfu_disconnect_callback(am_recovery_device *device);
void recovery_disconnect_callback(am_recovery_device *device);

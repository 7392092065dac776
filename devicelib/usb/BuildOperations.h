#pragma once

// What the USB build plugs into the exported functions (DeviceOperations.cpp).

#include <chrono>
#include <cstdint>

#include "UsbHandles.h"
#include "UsbSubscription.h"

namespace devicelib::build {

using Subscription = UsbSubscription;

// Starts a lockdownd service and files it under a new handle for
// openConnection.
int startService(am_device &device, const char *name, std::uint32_t *handle);
// Opens a file connection on a started service; the handle is used up.
// readTimeout bounds each read of the connection; 0: no bound of ours.
int openConnection(std::uint32_t handle, std::chrono::milliseconds readTimeout, afc_connection **connection);
// usbmuxd runs, or is installed to be started when an iPad is plugged in.
bool supportPresent();

} // namespace devicelib::build

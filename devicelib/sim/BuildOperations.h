#pragma once

// What the simulated build plugs into the exported functions
// (DeviceOperations.cpp).

#include <chrono>
#include <cstdint>

#include "SimHandles.h"
#include "SimSubscription.h"

namespace devicelib::build {

using Subscription = SimSubscription;

// Files the device's file service under a new handle for openConnection.
int startService(am_device &device, const char *name, std::uint32_t *handle);
// Opens a file connection on a started service; the handle is used up.
// readTimeout bounds each read of the connection; 0: no bound of ours.
int openConnection(std::uint32_t handle, std::chrono::milliseconds readTimeout, afc_connection **connection);
// Simulated devices need nothing on the machine.
inline bool supportPresent() { return true; }

} // namespace devicelib::build

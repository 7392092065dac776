#pragma once

#include <cstdint>

#include "FakeUsbmuxdDevice.h"

// The lockdownd of a stand-in device on one forwarded connection: answers
// QueryType, GetValue, ValidatePair, StartSession (with TLS as the device
// asks), StartService for the media file service and StopSession, each a
// length-prefixed plist, until the client or the test closes the socket.
// Runs on the calling thread; the socket belongs to the caller.
void serveFakeLockdown(int fd, FakeUsbmuxdDevice &device, std::uint16_t fileServicePort);

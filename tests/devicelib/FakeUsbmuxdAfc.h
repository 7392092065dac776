#pragma once

#include "FakeUsbmuxdDevice.h"

// The media file service (AFC) of a stand-in device on one forwarded
// connection: device info, file info, open, seek, read (answered as the device's
// readAnswer says), seek and close, read-only, until the client or the test closes
// the socket. Runs on the calling thread; the socket belongs to the caller.
void serveFakeAfc(int fd, FakeUsbmuxdDevice &device);

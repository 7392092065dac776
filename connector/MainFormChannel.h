#pragma once

#include <string_view>

#include "channel/Channel.h"

// Sends a notice or reply to the main window (MainFormHandle) and waits until
// it was handled; messages sent to our window meanwhile are served nested.
// A main window that is gone or was never found just misses it. Main thread.
void sendToMainForm(channel::Code code);
// The same for a message made with its detail (channel::copyServedBytes,
// channel::libraryUnavailableBytes): bytes as they are to arrive.
void sendToMainForm(std::string_view bytes);

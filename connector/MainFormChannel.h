#pragma once

#include "channel/Channel.h"

// Sends a notice or reply to the main window (MainFormHandle) and waits until
// it was handled; messages sent to our window meanwhile are served nested.
// A main window that is gone or was never found just misses it. Main thread.
void sendToMainForm(channel::Code code);

#pragma once

#include "Frame.h"
#include "WindowMessages.h"

#include <cstdint>
#include <optional>

namespace platform {

// Delivers one frame to a window and waits for its reply, serving the calling
// thread's own windows while it waits. Any thread.
std::optional<std::intptr_t> sendFrame(WindowHandle window, const Frame &frame);

} // namespace platform

#pragma once

#include "Frame.h"
#include "WindowMessages.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform {

// Delivers one frame to a window and waits for its reply, serving the calling
// thread's own windows while it waits; with a deadline, gives up (no value)
// once it has passed. Any thread.
std::optional<std::intptr_t> sendFrame(WindowHandle window, const Frame &frame,
                                       std::optional<std::chrono::steady_clock::time_point> deadline = {});

} // namespace platform

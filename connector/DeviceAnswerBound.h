#pragma once

#include <cstdint>
#include <string>

// How long the connector waits for the iPad to answer one read before it
// gives up on the song: a hung file service must not hold a run (or a
// terminate request) for libimobiledevice's own minutes.
namespace deviceanswerbound {

inline constexpr std::uint32_t kDefaultMs = 15000;

// kDefaultMs, or less when the environment variable
// CORVISKLINK_DEVICE_ANSWER_MS says so (tests use it to see a stall end
// quickly); it can only lower the bound, never to 0, which would lift it.
// Read once; any thread after the first call.
std::uint32_t milliseconds();

// The bound as the reason of a failed song says it: "15 s", "0.3 s".
std::string text();

} // namespace deviceanswerbound

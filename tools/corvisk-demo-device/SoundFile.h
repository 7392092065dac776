#pragma once

#include <string>

// Short, real sound files for the demo iPad: a soft tone of the given pitch,
// 16-bit mono PCM at 11,025 Hz, faded in and out so it does not click.
// Pure functions; any thread.
namespace demo {

std::string waveFile(double frequency, double seconds);  // RIFF WAVE
std::string aiffFile(double frequency, double seconds);  // AIFF (big-endian)

} // namespace demo

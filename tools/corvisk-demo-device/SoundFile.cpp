/*
 * Synthesises a tone and wraps it in one of two container formats, returning the whole file as a
 * string of bytes. Both writers take the same samples from tone and differ only in headers and
 * byte order, which little and big supply. Chunk sizes are computed before the samples are
 * appended, so a change to a header field must be matched in the size above it.
 */
#include "SoundFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace demo {
namespace {

// aiffFile holds this rate a second time, as fixed bytes; change both together.
constexpr std::uint32_t kRate = 11025;

// A fraction of a sample is dropped: 1.5 seconds give 16537 samples. The duration must not be
// negative.
std::vector<std::int16_t> tone(double frequency, double seconds)
{
    const auto count = static_cast<std::size_t>(seconds * kRate);
    const double fade = 0.05 * kRate;
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Rises over the first 551 samples or so and falls over the last ones; the smallest of the
        // three values wins. The first sample is exactly 0.
        const double envelope = std::min({1.0, double(i) / fade, double(count - i) / fade});
        const double wave = std::sin(2 * std::numbers::pi * frequency * double(i) / kRate) +
                            0.3 * std::sin(4 * std::numbers::pi * frequency * double(i) / kRate);
        // The two sines together stay below 1.3, so the peak is under 11700 and fits 16 bits.
        samples[i] = static_cast<std::int16_t>(9000 * envelope * wave);
    }
    return samples;
}

// Lowest byte first: 11025 is 0x2B11 and goes out as 11 2B. At most four bytes, the width of
// value.
void little(std::string &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void big(std::string &out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::string waveFile(double frequency, double seconds)
{
    const std::vector<std::int16_t> samples = tone(frequency, seconds);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // Counts everything after this field: 4 for "WAVE", 24 for the format chunk and 8 for the data
    // header. One second has 22050 data bytes, so 22086 here.
    little(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    little(out, 16, 4);
    little(out, 1, 2);         // PCM
    little(out, 1, 2);         // mono
    little(out, kRate, 4);
    little(out, kRate * 2, 4); // bytes per second
    little(out, 2, 2);         // block align
    little(out, 16, 2);        // bits per sample
    out += "data";
    little(out, dataBytes, 4);
    for (const std::int16_t sample : samples)
        little(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

std::string aiffFile(double frequency, double seconds)
{
    const std::vector<std::int16_t> samples = tone(frequency, seconds);
    const auto frames = static_cast<std::uint32_t>(samples.size());
    std::string out = "FORM";
    // 4 for "AIFF", 26 for the COMM chunk with its header, and 16 for the SSND header, offset and
    // block size.
    big(out, 4 + 26 + 16 + frames * 2, 4);
    out += "AIFFCOMM";
    big(out, 18, 4);
    big(out, 1, 2);      // mono
    big(out, frames, 4);
    big(out, 16, 2);     // bits per sample
    // The sample rate as an 80-bit extended float: 11025 = 1.3458... * 2^13.
    big(out, 0x400C, 2);
    big(out, 0xAC440000, 4);
    big(out, 0, 4);
    out += "SSND";
    big(out, 8 + frames * 2, 4);
    big(out, 0, 4);      // offset
    big(out, 0, 4);      // block size
    for (const std::int16_t sample : samples)
        big(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

} // namespace demo

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace core {

// How far a copy run has come, by bytes: the songs answered so far and the
// part of each song in progress that is already written, against the sizes
// of all songs of the run.
//
// A size of 0 is unknown (the library did not say). Such a song weighs what
// the songs of known size weigh on average, and with no size known all songs
// weigh the same, so the share falls back to counting songs. A song counts
// whole once it is answered, copied or not, and no song ever counts more than
// its weight: the share only grows, up to 1.
//
// Times are handed in, so the model reads no clock. Threading: one thread.
class TRunProgress {
public:
    using Clock = std::chrono::steady_clock;

    // A new run of songs with these file sizes, in queue order, started at now.
    void Start(std::span<const std::uint64_t> fileSizes, Clock::time_point now);
    // The song at index is being copied: what is measured goes to it.
    void SongRequested(int index);
    // So many bytes of the song being copied are written (as measured on disk).
    void SongWritten(std::uint64_t bytes);
    // The song at index is answered (copied, failed, stopped or lost), or
    // was foundThere already: it counts whole, but not in the rate.
    void SongSettled(int index, bool foundThere = false);

    int Count() const { return static_cast<int>(Weights.size()); }
    // Songs answered so far.
    int Settled() const { return SettledSongs; }
    // 0 to 1: the part of the run done.
    double Share() const;
    // The bytes of the whole run, when every song's size is known.
    std::optional<std::uint64_t> TotalBytes() const;
    // The bytes done so far; a figure only where TotalBytes is known.
    std::uint64_t BytesDone() const { return DoneWeight; }
    // The time the rest will take at the rate since the start; nothing until
    // that rate says something (a little time has passed and something was
    // done).
    std::optional<std::chrono::seconds> TimeLeft(Clock::time_point now) const;
    // Bytes copied per second since the start (songs found there left out);
    // nothing before anything was copied, or without every size known.
    std::optional<std::uint64_t> BytesPerSecond(Clock::time_point now) const;

private:
    std::vector<std::uint64_t> Weights;
    std::vector<std::uint64_t> Done; // per song, 0 to its weight
    std::vector<bool> SizeKnown;
    std::vector<bool> Answered;
    std::uint64_t TotalWeight = 0;
    std::uint64_t DoneWeight = 0;
    std::uint64_t FoundWeight = 0; // of songs found already there
    bool EverySizeKnown = false;
    int SettledSongs = 0;
    int Current = -1;
    Clock::time_point Started;

    void Raise(std::size_t index, std::uint64_t done);
    // Weight copied per second since the start; nothing before any was.
    std::optional<double> Rate(Clock::time_point now) const;
};

// A time left as a clock shows it (ClockText); a negative one as "0:00".
std::string FormatDuration(std::chrono::seconds duration);

} // namespace core

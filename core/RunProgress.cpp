/*
 * Turns the sizes of a run's songs into weights and keeps sums of the weight done, from which
 * share, rate and time left are worked out on request. Start comes first, as it sizes the per-song
 * vectors that the other calls index. Both measured bytes and settled songs go through Raise,
 * which keeps DoneWeight equal to the sum of Done.
 */
#include "RunProgress.h"

#include <algorithm>
#include <cmath>

#include "DurationText.h"

namespace core {

namespace {

// Before this, a rate says more about the start-up than about the copy.
constexpr std::chrono::seconds kShortestEstimate{2};

} // namespace

void TRunProgress::Start(std::span<const std::uint64_t> fileSizes, Clock::time_point now)
{
    std::uint64_t knownBytes = 0;
    std::size_t knownSongs = 0;
    for (const std::uint64_t size : fileSizes) {
        knownBytes += size;
        knownSongs += size > 0 ? 1 : 0;
    }
    // Sizes 300, 0 and 500 give an average of 400, so the unknown song weighs 400 and the run
    // 1200.
    const std::uint64_t average = knownSongs > 0 ? std::max<std::uint64_t>(knownBytes / knownSongs, 1) : 1;
    Weights.clear();
    SizeKnown.clear();
    TotalWeight = 0;
    for (const std::uint64_t size : fileSizes) {
        Weights.push_back(size > 0 ? size : average);
        SizeKnown.push_back(size > 0);
        TotalWeight += Weights.back();
    }
    Done.assign(Weights.size(), 0);
    Answered.assign(Weights.size(), false);
    DoneWeight = 0;
    FoundWeight = 0;
    EverySizeKnown = knownSongs == fileSizes.size() && knownSongs > 0;
    SettledSongs = 0;
    Current = -1;
    Started = now;
}

// The cap at the weight and the test for growth keep a late, smaller or oversized measurement from
// taking the share back or past 1. The index must be within the run.
void TRunProgress::Raise(std::size_t index, std::uint64_t done)
{
    done = std::min(done, Weights[index]);
    if (done > Done[index]) {
        DoneWeight += done - Done[index];
        Done[index] = done;
    }
}

void TRunProgress::SongRequested(int index)
{
    // An index outside the run leaves no current song, so measurements are dropped until the next
    // valid request.
    Current = index >= 0 && index < Count() ? index : -1;
}

void TRunProgress::SongWritten(std::uint64_t bytes)
{
    // Bytes of a song of unknown size say nothing about its share.
    if (Current >= 0 && SizeKnown[static_cast<std::size_t>(Current)])
        Raise(static_cast<std::size_t>(Current), bytes);
}

void TRunProgress::SongSettled(int index, bool foundThere)
{
    if (index < 0 || index >= Count())
        return;
    const auto at = static_cast<std::size_t>(index);
    if (!Answered[at]) {
        Answered[at] = true;
        ++SettledSongs;
    }
    // Only what this call adds counts as found: a song of weight 400 with 100 already measured
    // adds 300 to FoundWeight.
    const std::uint64_t before = DoneWeight;
    Raise(at, Weights[at]);
    if (foundThere)
        FoundWeight += DoneWeight - before;
}

double TRunProgress::Share() const
{
    return TotalWeight == 0 ? 0.0 : static_cast<double>(DoneWeight) / static_cast<double>(TotalWeight);
}

std::optional<std::uint64_t> TRunProgress::TotalBytes() const
{
    return EverySizeKnown ? std::optional(TotalWeight) : std::nullopt;
}

std::optional<double> TRunProgress::Rate(Clock::time_point now) const
{
    const std::chrono::duration<double> elapsed = now - Started;
    // Songs found already there took no time: they say nothing of the rate.
    const std::uint64_t copied = DoneWeight - FoundWeight;
    // A rate that is returned is above zero, which TimeLeft relies on when it divides by it.
    if (elapsed.count() <= 0 || copied == 0)
        return std::nullopt;
    return static_cast<double>(copied) / elapsed.count();
}

std::optional<std::chrono::seconds> TRunProgress::TimeLeft(Clock::time_point now) const
{
    const std::optional<double> rate = Rate(now);
    if (now - Started < kShortestEstimate || !rate)
        return std::nullopt;
    const double left = static_cast<double>(TotalWeight - DoneWeight) / *rate;
    // Rounded up, so 0 appears only when nothing is left: 1000 left at 400 per second is 2.5,
    // given as 3.
    return std::chrono::seconds(static_cast<std::int64_t>(std::ceil(left)));
}

std::optional<std::uint64_t> TRunProgress::BytesPerSecond(Clock::time_point now) const
{
    const std::optional<double> rate = Rate(now);
    // With a size unknown, the weights are partly estimates and not bytes. TimeLeft needs no such
    // test, as it only divides weight by weight.
    if (!rate || !EverySizeKnown)
        return std::nullopt;
    return static_cast<std::uint64_t>(*rate);
}

std::string FormatDuration(std::chrono::seconds duration)
{
    return ClockText(static_cast<std::uint64_t>(std::max<std::chrono::seconds::rep>(duration.count(), 0)));
}

} // namespace core

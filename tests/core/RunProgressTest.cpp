#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/RunProgress.h"

namespace {

using core::TRunProgress;
using namespace std::chrono_literals;

// One thing that happens during a run, and the share of the run done after it.
struct Step {
    enum Kind { Requested, Written, Settled } kind;
    std::uint64_t value; // the song's index, or the bytes written
    double share;
};

struct ProgressCase {
    const char *name;
    std::vector<std::uint64_t> sizes;
    std::vector<Step> steps;
    std::optional<std::uint64_t> totalBytes;
    int settled;
};

void PrintTo(const ProgressCase &c, std::ostream *os)
{
    *os << c.name;
}

class RunProgress : public testing::TestWithParam<ProgressCase> {};

TEST_P(RunProgress, SharesFollowTheBytesAndNeverGoBackOrPastTheEnd)
{
    TRunProgress progress;
    progress.Start(GetParam().sizes, TRunProgress::Clock::time_point{});
    double last = 0;
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step &step = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.kind) {
        case Step::Requested:
            progress.SongRequested(static_cast<int>(step.value));
            break;
        case Step::Written:
            progress.SongWritten(step.value);
            break;
        case Step::Settled:
            progress.SongSettled(static_cast<int>(step.value));
            break;
        }
        EXPECT_DOUBLE_EQ(progress.Share(), step.share);
        EXPECT_GE(progress.Share(), last);
        EXPECT_LE(progress.Share(), 1.0);
        last = progress.Share();
    }
    EXPECT_EQ(progress.TotalBytes(), GetParam().totalBytes);
    EXPECT_EQ(progress.Settled(), GetParam().settled);
    if (GetParam().totalBytes) {
        EXPECT_EQ(progress.BytesDone(), static_cast<std::uint64_t>(last * double(*GetParam().totalBytes) + 0.5));
    }
}

constexpr auto R = Step::Requested;
constexpr auto W = Step::Written;
constexpr auto S = Step::Settled;

INSTANTIATE_TEST_SUITE_P(
    Runs, RunProgress,
    testing::Values(
        ProgressCase{"SizesKnown",
                     {100, 300},
                     {{R, 0, 0}, {W, 50, 0.125}, {S, 0, 0.25}, {R, 1, 0.25}, {W, 150, 0.625}, {S, 1, 1}},
                     400, 2},
        ProgressCase{"MoreWrittenThanTheLibrarySaid", {100, 100}, {{R, 0, 0}, {W, 500, 0.5}, {S, 0, 0.5}}, 200, 1},
        // A leftover temporary file that stands still, or a new one, is smaller.
        ProgressCase{"SmallerFileMeasuredLater", {100, 100}, {{R, 0, 0}, {W, 80, 0.4}, {W, 10, 0.4}}, 200, 0},
        ProgressCase{"FailedHalfWay",
                     {100, 100},
                     {{R, 0, 0}, {W, 60, 0.3}, {S, 0, 0.5}, {R, 1, 0.5}, {S, 1, 1}},
                     200, 2},
        // A copy that failed because the device stopped answering is
        // settled only after the next song was asked for.
        ProgressCase{"SettledAfterTheNextRequest",
                     {100, 100},
                     {{R, 0, 0}, {W, 40, 0.2}, {R, 1, 0.2}, {W, 30, 0.35}, {S, 0, 0.65}, {S, 1, 1}},
                     200, 2},
        ProgressCase{"SettledTwice", {100, 100}, {{R, 0, 0}, {S, 0, 0.5}, {S, 0, 0.5}}, 200, 1},
        ProgressCase{"SizesUnknownCountSongs",
                     {0, 0, 0, 0},
                     {{R, 0, 0}, {W, 5000, 0}, {S, 0, 0.25}, {R, 1, 0.25}, {S, 1, 0.5}},
                     std::nullopt, 2},
        // The unknown one weighs the average of the others, 200.
        ProgressCase{"OneSizeUnknown",
                     {100, 0, 300},
                     {{R, 0, 0}, {S, 0, 1.0 / 6}, {R, 1, 1.0 / 6}, {W, 1000, 1.0 / 6}, {S, 1, 0.5}, {R, 2, 0.5},
                      {W, 150, 0.75}},
                     std::nullopt, 2},
        ProgressCase{"ZeroSizeSongBesideOthers", {0, 200}, {{R, 0, 0}, {W, 0, 0}, {S, 0, 0.5}}, std::nullopt, 1},
        ProgressCase{"OnlyZeroSizeSong", {0}, {{R, 0, 0}, {S, 0, 1}}, std::nullopt, 1},
        ProgressCase{"IndexesOutsideTheRun", {100}, {{R, 5, 0}, {W, 50, 0}, {S, 7, 0}, {S, 0, 1}}, 100, 1},
        ProgressCase{"EmptyRun", {}, {{R, 0, 0}, {W, 10, 0}, {S, 0, 0}}, std::nullopt, 0}),
    [](const testing::TestParamInfo<ProgressCase> &info) { return std::string(info.param.name); });

TEST(RunProgressTimeLeft, IsEstimatedFromTheRateSinceTheStartOnceItSaysSomething)
{
    const TRunProgress::Clock::time_point start{};
    TRunProgress progress;
    progress.Start(std::vector<std::uint64_t>{1000, 1000}, start);
    EXPECT_EQ(progress.TimeLeft(start + 10s), std::nullopt); // nothing done yet
    progress.SongRequested(0);
    progress.SongWritten(500);
    EXPECT_EQ(progress.TimeLeft(start + 1s), std::nullopt); // too early to tell
    EXPECT_EQ(progress.TimeLeft(start + 4s), 12s);          // 125 bytes a second, 1500 to go
    EXPECT_EQ(progress.TimeLeft(start + 3001ms), 10s);       // rounded up
    progress.SongSettled(0);
    progress.SongRequested(1);
    progress.SongSettled(1);
    EXPECT_EQ(progress.TimeLeft(start + 8s), 0s);

    // A new run starts the clock again.
    progress.Start(std::vector<std::uint64_t>{1000}, start + 60s);
    progress.SongRequested(0);
    progress.SongWritten(500);
    EXPECT_EQ(progress.TimeLeft(start + 61s), std::nullopt);
    EXPECT_EQ(progress.TimeLeft(start + 64s), 4s);
}

// Songs found already there fill the bar at once but took no time: a run
// resumed after most of it was done must not promise the rest in seconds.
TEST(RunProgressTimeLeft, SongsFoundAlreadyThereDoNotSpeedTheRateUp)
{
    const TRunProgress::Clock::time_point start{};
    TRunProgress progress;
    progress.Start(std::vector<std::uint64_t>{9000, 1000, 1000}, start);
    progress.SongSettled(0, true);
    EXPECT_EQ(progress.Settled(), 1);
    EXPECT_DOUBLE_EQ(progress.Share(), 9000.0 / 11000.0);
    EXPECT_EQ(progress.TimeLeft(start + 4s), std::nullopt); // nothing copied yet
    progress.SongRequested(1);
    progress.SongWritten(500);
    EXPECT_EQ(progress.TimeLeft(start + 4s), 12s); // 125 bytes a second, 1500 to go
    EXPECT_EQ(progress.BytesPerSecond(start + 4s), 125u);
}

TEST(RunProgressRate, IsSaidInBytesOnlyWhenEverySizeIsKnown)
{
    const TRunProgress::Clock::time_point start{};
    TRunProgress progress;
    progress.Start(std::vector<std::uint64_t>{1000, 0}, start);
    progress.SongRequested(0);
    progress.SongWritten(1000);
    // The weight of a song of unknown size is a guess, not bytes.
    EXPECT_EQ(progress.BytesPerSecond(start + 2s), std::nullopt);
    progress.Start(std::vector<std::uint64_t>{1000, 3000}, start);
    EXPECT_EQ(progress.BytesPerSecond(start + 2s), std::nullopt); // nothing copied yet
    progress.SongRequested(0);
    progress.SongWritten(1000);
    EXPECT_EQ(progress.BytesPerSecond(start + 2s), 500u);
}

TEST(RunProgressTimeLeft, ReadsAsAClock)
{
    const struct {
        std::chrono::seconds duration;
        const char *text;
    } cases[] = {{0s, "0:00"}, {35s, "0:35"}, {725s, "12:05"}, {3723s, "1:02:03"}, {-5s, "0:00"}};
    for (const auto &test : cases)
        EXPECT_EQ(core::FormatDuration(test.duration), test.text) << test.duration.count();
}

} // namespace

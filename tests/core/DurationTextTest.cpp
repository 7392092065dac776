/*
 * Runs one table of millisecond counts through the default, minutes-only and separate-hours forms
 * of the duration text.
 */
#include "core/DurationText.h"

#include <gtest/gtest.h>

namespace {

TEST(DurationText, ReadsAsMinutesAndWholeSecondsOrWithHoursApart)
{
    using core::DurationHours;
    // The last row is the largest 32-bit value: 4294967295 ms cuts to 4294967 s, which is 71582
    // min 47 s, or 1193 h 2 min 47 s.
    struct Case {
        std::uint32_t milliseconds;
        const char *minutes;
        const char *hours;
    } const cases[] = {
        {0, "", ""},                         // unknown
        {1, "0:00", "0:00"},                 // known, under a second
        {59'999, "0:59", "0:59"},            // cut, not rounded up
        {60'000, "1:00", "1:00"},
        {243'999, "4:03", "4:03"},
        {3'599'999, "59:59", "59:59"},
        {3'600'000, "60:00", "1:00:00"},
        {4'503'000, "75:03", "1:15:03"},
        {36'000'000, "600:00", "10:00:00"},
        {0xFFFFFFFF, "71582:47", "1193:02:47"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.milliseconds);
        // Without a second argument the result must equal the InMinutes form.
        EXPECT_EQ(core::DurationText(test.milliseconds), test.minutes);
        EXPECT_EQ(core::DurationText(test.milliseconds, DurationHours::InMinutes), test.minutes);
        EXPECT_EQ(core::DurationText(test.milliseconds, DurationHours::Separate), test.hours);
    }
}

} // namespace

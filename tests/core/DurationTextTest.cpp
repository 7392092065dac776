#include "core/DurationText.h"

#include <gtest/gtest.h>

namespace {

TEST(DurationText, ReadsAsMinutesAndWholeSeconds)
{
    struct Case {
        std::uint32_t milliseconds;
        const char *text;
    } const cases[] = {
        {0, ""},              // unknown
        {1, "0:00"},          // known, under a second
        {59'999, "0:59"},     // cut, not rounded up
        {60'000, "1:00"},
        {243'999, "4:03"},
        {3'600'000, "60:00"}, // no hours
        {0xFFFFFFFF, "71582:47"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.milliseconds);
        EXPECT_EQ(core::DurationText(test.milliseconds), test.text);
    }
}

} // namespace

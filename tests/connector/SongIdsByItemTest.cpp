#include <cstdint>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "SongIdsByItem.h"

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Song n has the n-th pid appended; a pid that is no song's, however close
// to one, has none, and a pid out of order is not kept.
TEST(SongIdsByItem, GivesEachSongItsPositionAndNoOtherPidAnId)
{
    SongIdsByItem ids;
    EXPECT_EQ(ids.find(0), std::nullopt);
    const std::int64_t pids[] = {kMin, -7, 0, 5, 1'000'000'007, kMax};
    for (const std::int64_t pid : pids)
        EXPECT_TRUE(ids.append(pid));
    EXPECT_FALSE(ids.append(kMax));
    EXPECT_FALSE(ids.append(6));
    std::int32_t id = 0;
    for (const std::int64_t pid : pids)
        EXPECT_EQ(ids.find(pid), ++id) << pid;
    for (const std::int64_t other : {kMin + 1, std::int64_t{-8}, std::int64_t{-6}, std::int64_t{1}, std::int64_t{6},
                                     kMax - 1})
        EXPECT_EQ(ids.find(other), std::nullopt) << other;
}

} // namespace

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ValuesByKey.h"

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Keys as devices give them, and as a hostile one might: ones that differ
// only in their high or low bits crowd a few slots and wrap past the end.
// A step of 0 gives pseudo-random keys, whose runs of taken slots sometimes
// reach the end of the array and go on at its start.
struct KeyPattern {
    const char *name;
    std::int64_t first, step;
    int count;
};
const KeyPattern kPatterns[] = {
    {"Counting", 0, 1, 5000},
    {"HighBitsOnly", 1, std::int64_t{1} << 40, 3000},
    {"Negative", -1, -7, 3000},
    {"AroundTheExtremes", kMin, 1, 100},
    {"SpreadPids", 12345, 0x1E3779B97F4A7C15, 5000},
    {"RandomFew", 1, 0, 7},
    {"RandomJustPastAGrowth", 2, 0, 9},
    {"RandomHundreds", 3, 0, 700},
    {"RandomThousands", 4, 0, 6000},
};

std::vector<std::int64_t> keysOf(const KeyPattern &pattern)
{
    std::vector<std::int64_t> keys;
    std::uint64_t key = static_cast<std::uint64_t>(pattern.first);
    for (int i = 0; i < pattern.count; ++i) {
        keys.push_back(static_cast<std::int64_t>(key));
        key = pattern.step != 0 ? key + static_cast<std::uint64_t>(pattern.step)
                                : key * 6364136223846793005u + 1442695040888963407u;
    }
    return keys;
}

TEST(ValuesByKeyTest, EveryKeyFindsItsOwnValueThroughGrowthAndCrowding)
{
    for (const KeyPattern &pattern : kPatterns)
        for (const bool reserved : {false, true}) {
            SCOPED_TRACE(std::string(pattern.name) + (reserved ? ", reserved" : ""));
            const std::vector<std::int64_t> keys = keysOf(pattern);
            ValuesByKey<std::string> texts;
            if (reserved)
                texts.reserve(keys.size());
            for (const std::int64_t key : keys)
                EXPECT_TRUE(texts.tryEmplace(key, std::to_string(key)));
            for (const std::int64_t key : keys) {
                const std::string *text = texts.find(key);
                ASSERT_NE(text, nullptr) << key;
                EXPECT_EQ(*text, std::to_string(key));
            }
            // Neighbours of the keys are not there.
            for (const std::int64_t key : {keys.back() + 1, kMax, std::int64_t{-12345}})
                if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                    EXPECT_EQ(texts.find(key), nullptr) << key;
                }
        }
}

TEST(ValuesByKeyTest, FirstValueOfAKeyStaysAndNoKeyFindsNothing)
{
    ValuesByKey<std::string> texts;
    EXPECT_EQ(texts.find(0), nullptr);
    for (int round = 0; round < 3; ++round)
        for (const std::int64_t key : {std::int64_t{0}, kMin, kMax, std::int64_t{-1}})
            EXPECT_EQ(texts.tryEmplace(key, std::to_string(key) + "/" + std::to_string(round)), round == 0);
    for (const std::int64_t key : {std::int64_t{0}, kMin, kMax, std::int64_t{-1}})
        EXPECT_EQ(*texts.find(key), std::to_string(key) + "/0");
    EXPECT_EQ(texts.find(std::nullopt), nullptr);
    EXPECT_EQ(texts.find(1), nullptr);
}

} // namespace

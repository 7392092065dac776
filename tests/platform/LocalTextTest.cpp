/*
 * Checks the conversion between UTF-16 and UTF-8 in both directions, and the cutting of UTF-8 text
 * at a byte limit. Two tables feed one parameterised test each, and broken input must become
 * U+FFFD instead of ending the conversion or vanishing. Plain tests then cover the round trip and
 * the cut.
 */
#include "platform/LocalText.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace std::string_literals;

namespace {

struct Utf16Case {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in its table.
    const char *name;
    std::u16string utf16;
    std::string local;
};

class Utf16ToLocal : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToLocal, Converts)
{
    EXPECT_EQ(utf16ToLocal(GetParam().utf16), GetParam().local);
}

// Each surrogate without its partner becomes one U+FFFD, the bytes EF BF BD. A low one before a
// high one is no pair, so LoneLowFirst gives two. The s suffix keeps the text behind an embedded
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToLocal,
    testing::Values(Utf16Case{"Empty", u"", ""},
                    Utf16Case{"Ascii", u"Yesterday", "Yesterday"},
                    Utf16Case{"TwoAndThreeBytes", u"Beyonc\u00e9 \u65e5\u672c", "Beyonc\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
                    Utf16Case{"Pair", u"\U0001F3B5", "\xf0\x9f\x8e\xb5"},
                    Utf16Case{"LoneHigh", u"a"s + char16_t(0xD83C) + u"b", "a\xef\xbf\xbd" "b"},
                    Utf16Case{"LoneLowFirst", std::u16string{char16_t(0xDFB5), char16_t(0xD83C)}, "\xef\xbf\xbd\xef\xbf\xbd"},
                    Utf16Case{"HighAtEnd", u"x"s + char16_t(0xDBFF), "x\xef\xbf\xbd"},
                    Utf16Case{"Nul", u"a\0b"s, "a\0b"s}),
    [](const auto &info) { return std::string(info.param.name); });

struct LocalCase {
    const char *name;
    std::string local;
    std::u16string utf16;
};

class LocalToUtf16 : public testing::TestWithParam<LocalCase> {};

TEST_P(LocalToUtf16, Converts)
{
    EXPECT_EQ(localToUtf16(GetParam().local), GetParam().utf16);
    // Appended, the same units follow what the buffer held.
    std::u16string buffer = u"kept é ";
    appendLocalAsUtf16(buffer, GetParam().local);
    EXPECT_EQ(buffer, u"kept é " + GetParam().utf16);
}

constexpr char16_t kBad = 0xFFFD;

// A cut-off but well-begun sequence such as E6 97 counts as one error. Where the second byte
// cannot follow the lead, each byte is an error of its own: E0 80 AF gives three. Literals are
// split before "b" because it would otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalToUtf16,
    testing::Values(LocalCase{"Valid", "Beyonc\xc3\xa9 \xf0\x9f\x8e\xb5", u"Beyonc\u00e9 \U0001F3B5"},
                    LocalCase{"StrayContinuation", "a\x80" "b", u"a"s + kBad + u"b"},
                    LocalCase{"TruncatedAtEnd", "a\xe6\x97", u"a"s + kBad},
                    LocalCase{"TruncatedBeforeAscii", "\xe6\x97" "b", std::u16string{kBad, u'b'}},
                    LocalCase{"Overlong", "\xc0\xaf", std::u16string{kBad, kBad}},
                    LocalCase{"OverlongThreeBytes", "\xe0\x80\xaf", std::u16string{kBad, kBad, kBad}},
                    LocalCase{"EncodedSurrogate", "\xed\xa0\x80", std::u16string{kBad, kBad, kBad}},
                    LocalCase{"AboveUnicode", "\xf4\x90\x80\x80", std::u16string{kBad, kBad, kBad, kBad}},
                    LocalCase{"InvalidLead", "\xff", std::u16string{kBad}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LocalText, RoundTripKeepsEveryCharacter)
{
    // Only well-formed text can come back unchanged, since a lone surrogate would return as
    // U+FFFD. A U+FFFD already in the text must survive.
    const std::u16string text = u"\u00e9\u65e5\U0001F3B5 plain \uFFFD\u0001";
    EXPECT_EQ(localToUtf16(utf16ToLocal(text)), text);
}

TEST(LocalText, CutsOnlyAtCharacterBoundaries)
{
    // Characters end after bytes 1, 2, 4, 7 and 11. A limit of 6 falls inside the three bytes of
    // 日, so the cut goes back to 4.
    const std::string text = "ab\xc3\xa9\xe6\x97\xa5\xf0\x9f\x8e\xb5"; // a b é 日 🎵
    const std::pair<std::size_t, std::string> cases[] = {
        {0, ""},         {2, "ab"},  {3, "ab"}, {4, "ab\xc3\xa9"}, {5, "ab\xc3\xa9"}, {6, "ab\xc3\xa9"},
        {7, "ab\xc3\xa9\xe6\x97\xa5"}, {10, "ab\xc3\xa9\xe6\x97\xa5"}, {11, text}, {99, text},
    };
    for (const auto &[limit, expected] : cases)
        EXPECT_EQ(cutAtCharacterBoundary(text, limit), expected) << limit;
    // Malformed bytes are cut between, never lost past the limit.
    EXPECT_EQ(cutAtCharacterBoundary("a\x80\x80\x80" "b", 3), "a\x80\x80");
    // Byte 47 is the first half of é, so the whole character is dropped and 46 bytes remain.
    EXPECT_EQ(cutAtCharacterBoundary(std::string(46, 'x') + "\xc3\xa9", 47), std::string(46, 'x'));
}

} // namespace

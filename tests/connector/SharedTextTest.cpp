#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dbwriter/SharedText.h"

namespace {

using dbwriter::SharedText;

// Copies hold the one text that was made, and it stays while any of them
// does, however the first one goes.
TEST(SharedText, CopiesShareOneTextThatLastsAsLongAsAnyOfThem)
{
    std::vector<SharedText> songs;
    {
        SharedText artist(std::u16string(u"Künstler \U0001F3B5 with a name past any short-string room"));
        for (int i = 0; i < 1000; ++i)
            songs.push_back(artist);
        EXPECT_EQ(songs.front().view().data(), artist.view().data());
        EXPECT_EQ(songs.back().view().data(), artist.view().data());
    }
    songs.erase(songs.begin(), songs.begin() + 999);
    SharedText moved = std::move(songs.back());
    EXPECT_TRUE(songs.back().empty());
    EXPECT_EQ(moved, u"Künstler \U0001F3B5 with a name past any short-string room");
    EXPECT_EQ(moved.size(), 50u);
}

TEST(SharedText, EmptyTextsHoldNothingHoweverTheyAreMade)
{
    const SharedText made[] = {SharedText(), SharedText(u""), SharedText(std::u16string()),
                               SharedText(std::u16string_view())};
    for (const SharedText &text : made) {
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(text.size(), 0u);
        EXPECT_EQ(text, u"");
    }
}

// A text is its units, also a zero unit inside it; it compares with every
// form a song's text is written in.
TEST(SharedText, ComparesByItsUnitsWithStringsViewsLiteralsAndOtherTexts)
{
    const std::u16string withZero(u"a\0b", 3);
    const SharedText text(withZero);
    EXPECT_EQ(text.size(), 3u);
    EXPECT_EQ(text, withZero);
    EXPECT_EQ(withZero, text);
    EXPECT_FALSE(text == u"a");
    EXPECT_EQ(SharedText(u"Rock"), SharedText(std::u16string(u"Rock")));
    EXPECT_FALSE(SharedText(u"Rock") == SharedText(u"Roc"));
    EXPECT_EQ(SharedText(u"Rock"), std::u16string_view(u"Rock"));
}

TEST(SharedText, AssignmentReplacesTheTextAndKeepsItWhenAssignedToItself)
{
    SharedText genre(u"Jazz");
    const SharedText other(u"Blues");
    genre = other;
    EXPECT_EQ(genre, u"Blues");
    EXPECT_EQ(genre.view().data(), other.view().data());
    const SharedText &same = genre;
    genre = same;
    EXPECT_EQ(genre, u"Blues");
    genre = SharedText();
    EXPECT_TRUE(genre.empty());
    EXPECT_EQ(other, u"Blues");
}

} // namespace

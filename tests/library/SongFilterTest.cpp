/*
 * Checks how songs are picked for display. ListedSongs turns a filter kind and a list of texts
 * into song indexes, and ChoiceOfMarkedEntries turns the marked rows of a category into such a
 * kind and list, so several tests pass the result of the second to the first. The word search and
 * the refusal of search texts are also tested alone, on plain strings without a library.
 */
#include "library/SongFilter.h"
#include "platform/LocalText.h"
#include "support/DatabaseBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

using Indexes = std::vector<std::int32_t>;

// The genre is the same in each song, so a search that looked at it would list the whole library
// for "Rock" instead of nothing.
SongSpec Song(std::int32_t id, std::u16string title, std::u16string album, std::u16string artist,
              std::u16string fileType, std::u16string composer = {}, std::u16string comment = {})
{
    SongSpec song;
    song.id = id;
    song.title = std::move(title);
    song.album = std::move(album);
    song.artist = std::move(artist);
    song.fileType = std::move(fileType);
    song.composer = std::move(composer);
    song.comment = std::move(comment);
    song.genre = u"Love Rock"; // never searched
    return song;
}

// Index: id, title, album, artist, file type, composer, comment.
const LibrarySpec kLibrary{
    {
        Song(10, u"Blue Moon", u"Blue", u"Ann Lee", u"MPEG audio file"),            // 0
        Song(11, u"Red Sky", u"Red", u"Bob", u"AAC audio file", u"Lee Ann"),         // 1
        Song(12, u"Night", u"blue", u"ann lee", u"MPEG audio file"),                // 2
        Song(13, u"Green\tTea", u"", u"", u""),                                     // 3
        Song(14, u"Été", u"ÉTÉ", u"Zoé", u"", u"", u"love and moon"),                // 4
        Song(15, u"All Of It", u"All ...", u"Bob", u"AAC audio file"),               // 5
    },
    {
        {u"Mix", {13, 11, 13, 99}},
        {u"mix", {10, 11}},
        {u"Empty", {}},
        {u"Other", {12}},
    },
};

// The library is loaded anew for each test, so a test may load another one into its TiPad without
// affecting the rest.
class SongFilter : public testing::Test {
protected:
    void SetUp() override { ipad.LoadDatabaseBytes(plainDatabase(kLibrary)); }
    // The result holds positions in the library, not song ids: the song with id 10 is index 0.
    Indexes Listed(TSongFilterKind kind, const std::vector<std::string> &list) const
    {
        return library::ListedSongs(ipad.GetSongs(), kind, list);
    }
    TiPad ipad;
};

struct KindCase {
    const char *name;
    TSongFilterKind kind;
    // What the texts mean depends on the kind: names for albums, artists and file types, decimal
    // ids for sfSongIds, and the search text for sfSearch.
    std::vector<std::string> list;
    Indexes expected;
};

// GoogleTest finds this overload by the argument's type and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << c.name;
}

class SongFilterKinds : public SongFilter, public testing::WithParamInterface<KindCase> {};

TEST_P(SongFilterKinds, ListsTheChosenSongsInLibraryOrder)
{
    EXPECT_EQ(Listed(GetParam().kind, GetParam().list), GetParam().expected);
}

// "Lee Ann" finds song 0 by its artist and song 1 by its composer, but not song 2, whose artist is
// in lower case. "Blue Ann" finds nothing, because in song 0 the two words stand in different
// fields. "moon" occurs only in the comment of song 4. The ids 14, 10, 14 and 99 give indexes 0
// and 4: library order, no repeats, unknown ids dropped. "011" or " 13" would name a song if read
// as numbers, yet they match none. The case names become test names, so they must be unique and
// without blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, SongFilterKinds,
    testing::Values(
        KindCase{"All", sfAll, {}, {0, 1, 2, 3, 4, 5}},
        KindCase{"Clear", sfClear, {"Blue"}, {}},
        KindCase{"AlbumsIgnoreLetterCase", sfAlbums, {"Red", "Blue"}, {0, 1, 2}},
        KindCase{"AlbumsIgnoreCaseBeyondAscii", sfAlbums, {"été"}, {4}},
        KindCase{"AlbumWithoutMatch", sfAlbums, {"Green"}, {}},
        KindCase{"Artists", sfArtists, {"ANN LEE"}, {0, 2}},
        KindCase{"EmptyFileTypeTakesSongsWithout", sfFileTypes, {""}, {3, 4}},
        KindCase{"FileTypes", sfFileTypes, {"aac audio file", "Nothing"}, {1, 5}},
        KindCase{"SongIdsOnceEachInLibraryOrder", sfSongIds, {"14", "10", "14", "99"}, {0, 4}},
        KindCase{"SongIdsOnlyInPlainDecimal", sfSongIds, {"011", "+12", " 13", "13 ", "1e1", "-0"}, {}},
        KindCase{"SearchWordsInOneField", sfSearch, {"Lee Ann"}, {0, 1}},
        KindCase{"SearchWordsSpreadOverFieldsDoNotMatch", sfSearch, {"Blue Ann"}, {}},
        KindCase{"SearchIsCaseExact", sfSearch, {"night"}, {}},
        KindCase{"SearchFieldsTitleAlbumArtistComposerComment", sfSearch, {"moon"}, {4}},
        KindCase{"SearchGenreIsNotSearched", sfSearch, {"Rock"}, {}},
        KindCase{"SearchTabIsPartOfAWord", sfSearch, {"n\tT"}, {3}},
        KindCase{"SearchNonAscii", sfSearch, {"té"}, {4}},
        KindCase{"SearchWithoutWords", sfSearch, {"   "}, {}},
        KindCase{"SearchWithoutText", sfSearch, {}, {}}),
    [](const testing::TestParamInfo<KindCase> &info) { return std::string(info.param.name); });

TEST_F(SongFilter, MarkedEntriesChooseTheKindOfTheirList)
{
    using library::ChoiceOfMarkedEntries;
    // Without any marked entry there is no choice at all, which differs from a choice that lists
    // nothing.
    EXPECT_FALSE(ChoiceOfMarkedEntries(ipad, TCategory::Album, false, {}));
    // The All flag outweighs the names marked with it, so "Bob" does not narrow the list.
    const auto all = ChoiceOfMarkedEntries(ipad, TCategory::Artist, true, {"Bob"});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->kind, sfAll);

    // An album that happens to be called "All ..." is an album, not the All row.
    const auto album = ChoiceOfMarkedEntries(ipad, TCategory::Album, false, {"All ..."});
    ASSERT_TRUE(album);
    EXPECT_EQ(album->kind, sfAlbums);
    EXPECT_EQ(Listed(album->kind, album->list), Indexes{5});

    // An empty name is a real entry here, standing for the songs without a file type, and must not
    // be taken for nothing marked.
    const auto fileTypes = ChoiceOfMarkedEntries(ipad, TCategory::FileType, false, {""});
    ASSERT_TRUE(fileTypes);
    EXPECT_EQ(fileTypes->kind, sfFileTypes);
    EXPECT_EQ(fileTypes->list, std::vector<std::string>{""});
}

TEST_F(SongFilter, MarkedPlaylistsGiveTheirSongsOnceInLibraryOrder)
{
    // "Mix" and "mix" are one entry of the list; both playlists count, and
    // a song listed twice, or in both, appears once.
    const auto choice = library::ChoiceOfMarkedEntries(ipad, TCategory::Playlist, false, {"MIX"});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->kind, sfSongIds);
    // The ids are joined in playlist order with repeats and the unknown 99 still in them; only the
    // listing below sorts that out. Ids 10, 11 and 13 are indexes 0, 1 and 3.
    EXPECT_EQ(choice->list, (std::vector<std::string>{"13", "11", "13", "99", "10", "11"}));
    EXPECT_EQ(Listed(choice->kind, choice->list), (Indexes{0, 1, 3}));
}

// An empty playlist and an unknown name both give a choice of kind sfClear, not an absent choice.
TEST_F(SongFilter, MarkedPlaylistsWithoutEntriesClearTheGrid)
{
    for (const auto &names : {std::vector<std::string>{"Empty"}, std::vector<std::string>{"No such list"}}) {
        const auto choice = library::ChoiceOfMarkedEntries(ipad, TCategory::Playlist, false, names);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->kind, sfClear) << names.front();
    }
}

TEST_F(SongFilter, AFieldWithALoneSurrogateMatchesAsItsEightBitForm)
{
    LibrarySpec damaged{{Song(1, std::u16string(u"a") + char16_t(0xD800) + u"b", u"", u"", u"")}, {}};
    ipad.LoadDatabaseBytes(plainDatabase(damaged));
    // The lone surrogate becomes U+FFFD, which is EF BF BD in UTF-8. The literal is split because
    // the "b" would otherwise be read as another digit of the hex escape.
    EXPECT_EQ(Listed(sfSearch, {"a\xEF\xBF\xBD" "b"}), Indexes{0});
    EXPECT_EQ(Listed(sfSearch, {"ab"}), Indexes{});
    // Malformed bytes in the search text occur in no field.
    EXPECT_EQ(Listed(sfSearch, {"a\xFF"}), Indexes{});
}

struct SearchCase {
    const char *name;
    const char *text;
    const char *field;
    bool found;
};

void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

class SearchFuncCases : public testing::TestWithParam<SearchCase> {};

// The same search is run in two ways, directly on 8-bit texts and with the words split beforehand
// against a UTF-16 field. Both must give the same answer.
TEST_P(SearchFuncCases, TestsEveryWordAsAnExactSubstring)
{
    EXPECT_EQ(library::SearchFunc(GetParam().text, GetParam().field), GetParam().found);
    EXPECT_EQ(library::TSearchWords(GetParam().text).FoundIn(platform::localToUtf16(GetParam().field)), GetParam().found);
}

// Words may overlap: "ab" and "bc" share the b of "abc". Only blanks separate words, so "a\tb" is
// a single word that "a b" does not contain. A text without words matches nothing, although no
// word of it is missing.
INSTANTIATE_TEST_SUITE_P(Cases, SearchFuncCases,
                         testing::Values(SearchCase{"AnyOrder", "Song Love", "Love Song", true},
                                         SearchCase{"OverlappingWords", "ab bc", "abc", true},
                                         SearchCase{"InsideOneLongerWord", "lo ve", "glove", true},
                                         SearchCase{"RepeatedBlanks", "  Love   Song ", "Love Song", true},
                                         SearchCase{"OneWordMissing", "Love Hate", "Love Song", false},
                                         SearchCase{"LetterCaseMatters", "love", "Love", false},
                                         SearchCase{"TabIsNotASeparator", "a\tb", "a b", false},
                                         SearchCase{"NoWords", " ", "anything", false}),
                         [](const testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.name); });

struct RefusalCase {
    const char *name;
    const char *text;
    bool refused;
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class SearchRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(SearchRefusals, RefusesOnlyTextsWithoutAUsableWord)
{
    EXPECT_EQ(library::IsRefusedSearchText(GetParam().text), GetParam().refused);
}

// Two blanks at the end refuse even a text with a word, as in "love  ", while one blank there or
// several at the start do not. A tab is not a blank, so it counts as a word.
INSTANTIATE_TEST_SUITE_P(Cases, SearchRefusals,
                         testing::Values(RefusalCase{"Empty", "", true}, RefusalCase{"Blank", " ", true},
                                         RefusalCase{"Blanks", "   ", true},
                                         RefusalCase{"TwoTrailingBlanks", "love  ", true},
                                         RefusalCase{"OneTrailingBlank", "love ", false},
                                         RefusalCase{"OneLetter", "a", false},
                                         RefusalCase{"OneLetterLastWord", "love a", false},
                                         RefusalCase{"LeadingBlanks", "  love", false},
                                         RefusalCase{"Tab", "\t", false}),
                         [](const testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

} // namespace

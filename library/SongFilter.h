#pragma once

#include "iPadcomponent.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Which songs the song grid lists. The main window and the command-line copy
// program both choose songs through these functions, so one choice lists the
// same songs in both. Plain functions over read-only library views; no
// widgets. Use them on one thread at a time per library (the library has no
// locks); the results are the caller's.

// The filter kinds of the song grid.
enum TSongFilterKind { sfAll, sfAlbums, sfArtists, sfSongIds, sfFileTypes, sfClear, sfSearch };

// The four category lists beside the grid.
enum class TCategory { Artist, Album, Playlist, FileType };

namespace library {

// The indexes into songs, in library order and each once, of the songs that
// kind lists for list:
//   sfAll: every song; sfClear: none;
//   sfAlbums, sfArtists, sfFileTypes: the field equals an entry of list in
//     the category comparison (CategoryCollator), so "Blue" also takes "blue";
//   sfSongIds: list holds song ids in decimal; the songs with one of them
//     (a text that is not a plain decimal id matches no song);
//   sfSearch: list[0] is the search text; the songs of which one field of
//     Title, Album, Artist, Composer, Comment holds every word (SearchWords).
//     No list, or a text without words, lists no song.
// Linear in the songs plus the list (the category kinds compare each distinct
// field value once).
std::vector<std::int32_t> ListedSongs(std::span<const TSong> songs, TSongFilterKind kind,
                                      std::span<const std::string> list);

// What marking entries of a category list asks the grid to show.
struct TSongChoice {
    TSongFilterKind kind = sfClear;
    std::vector<std::string> list;
};

// The choice for the marked rows of one category list: allRowMarked is the
// "All ..." row, markedEntries the texts of the marked entry rows (names as
// the list shows them). The All row gives sfAll; entries of the Artist, Album
// and File Type lists their kind with the texts; marked playlists the ids of
// every entry of the playlists whose name matches one of them (category
// comparison, library order, repeats kept) as sfSongIds, or sfClear when they
// hold none. Nothing marked: nullopt, the grid keeps what it shows.
std::optional<TSongChoice> ChoiceOfMarkedEntries(const TiPad &ipad, TCategory category, bool allRowMarked,
                                                 const std::vector<std::string> &markedEntries);

// The words of a search text and the keyword test.
class TSearchWords {
public:
    // Words are the runs of characters between blanks (code 32 only; a tab
    // is part of a word). Leading, trailing and repeated blanks make no word.
    explicit TSearchWords(std::string_view searchText);

    bool HasWords() const { return !Words.empty(); }
    // True when every word occurs in field as a contiguous run, letter case
    // exact; the words may overlap or share one longer word of the field.
    // The field is compared as 8-bit text. Allocates nothing in the common case.
    bool FoundIn(std::u16string_view field) const;

private:
    std::vector<std::u16string> Words;
    bool Unmatchable = false;  // a word that no 8-bit text can hold (malformed bytes)
    bool CompareAsLocal = false; // a word holds U+FFFD, which a field's lone surrogate becomes
};

// The keyword test on two 8-bit texts: does field hold every word of searchText?
bool SearchFunc(std::string_view searchText, std::string_view field);

// The search texts that Enter in the search box ignores: empty, blanks only,
// or ending in two or more blanks.
bool IsRefusedSearchText(std::string_view text);

} // namespace library

/*
 * Turns a filter kind and its list of texts into indexes of the songs to show, and turns marked
 * category rows into such a kind and list. ChoiceOfMarkedEntries produces the choice and
 * ListedSongs carries it out, so marked playlists travel between them as decimal song ids.
 * Category kinds compare whole fields through a sorted set of names, while a search looks for each
 * word as an exact substring. The listing helpers scan the songs front to back, which keeps the
 * result in library order without sorting.
 */
#include "SongFilter.h"

#include "CategoryList.h"
#include "platform/LocalText.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

namespace library {

namespace {

// The field as the comparisons see it: converted to 8-bit text (a lone
// surrogate becomes U+FFFD), then read back by Qt.
QString LocalField(std::u16string_view field)
{
    const std::string local = platform::utf16ToLocal(field);
    return QString::fromUtf8(local.data(), static_cast<qsizetype>(local.size()));
}

// Reads the text as UTF-8, as LocalField does, so that names and song fields reach the collator in
// the same form.
QString ToQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Is a text equal, in the category comparison, to one of a set of names?
class TNameMatcher {
public:
    explicit TNameMatcher(std::span<const std::string> names) : Collator(CategoryCollator())
    {
        Names.reserve(names.size());
        for (const std::string &name : names)
            Names.push_back(ToQString(name));
        // Sorted by the same comparison, equal names are neighbours and a
        // binary search finds any of them.
        std::sort(Names.begin(), Names.end(),
                  [this](const QString &a, const QString &b) { return Collator.compare(a, b) < 0; });
    }

    bool Matches(const QString &text) const
    {
        const auto it = std::lower_bound(Names.begin(), Names.end(), text, [this](const QString &name, const QString &t) {
            return Collator.compare(name, t) < 0;
        });
        // lower_bound only gives the first name that does not sort before text, which may be a
        // greater one, so equality still has to be checked.
        return it != Names.end() && Collator.compare(*it, text) == 0;
    }

private:
    QCollator Collator;
    std::vector<QString> Names;
};

std::vector<std::int32_t> SongsWithFieldIn(std::span<const TSong> songs, std::u16string TSong::*field,
                                           std::span<const std::string> names)
{
    std::vector<std::int32_t> listed;
    if (names.empty())
        return listed;
    const TNameMatcher matcher(names);
    // Songs share few distinct values; the locale comparison runs once per value.
    std::unordered_map<std::u16string_view, bool> verdicts;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        // The keys are views into the songs' own strings, so songs must stay unchanged while the
        // map lives. With 1000 songs on 80 distinct albums, the matcher runs 80 times and the
        // other 920 songs reuse a stored verdict.
        const auto [it, isNew] = verdicts.try_emplace(songs[i].*field, false);
        if (isNew)
            it->second = matcher.Matches(LocalField(it->first));
        if (it->second)
            listed.push_back(static_cast<std::int32_t>(i));
    }
    return listed;
}

// A decimal id exactly as a song id is written (no sign, blank or leading zero).
std::optional<std::int32_t> ParseSongId(const std::string &text)
{
    std::int32_t id = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, id);
    // Writing the number back catches what from_chars lets through: "007" parses as 7 but prints
    // as "7", so it is refused. In "12a" parsing stops before the end, and a number too large for
    // 32 bits sets error.
    if (error != std::errc{} || stop != end || std::to_string(id) != text)
        return std::nullopt;
    return id;
}

std::vector<std::int32_t> SongsWithIdIn(std::span<const TSong> songs, std::span<const std::string> idTexts)
{
    // A set drops repeated ids, so the list "7", "3", "7" shows songs 3 and 7 once each, in
    // library order rather than list order.
    std::unordered_set<std::int32_t> ids;
    ids.reserve(idTexts.size());
    for (const std::string &text : idTexts)
        if (const auto id = ParseSongId(text))
            ids.insert(*id);
    std::vector<std::int32_t> listed;
    if (ids.empty())
        return listed;
    for (std::size_t i = 0; i < songs.size(); ++i)
        if (ids.contains(songs[i].SongId))
            listed.push_back(static_cast<std::int32_t>(i));
    return listed;
}

std::vector<std::int32_t> SongsMatchingSearch(std::span<const TSong> songs, std::span<const std::string> list)
{
    std::vector<std::int32_t> listed;
    if (list.empty())
        return listed;
    // Only the first text is searched for; further entries of list have no effect.
    const TSearchWords words(list.front());
    if (!words.HasWords())
        return listed;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const TSong &song = songs[i];
        // The words must all occur in one and the same field: "blue miles" does not list a song
        // with "blue" only in its title and "miles" only in its artist.
        if (words.FoundIn(song.Title) || words.FoundIn(song.Album) || words.FoundIn(song.Artist) ||
            words.FoundIn(song.Composer) || words.FoundIn(song.Comment))
            listed.push_back(static_cast<std::int32_t>(i));
    }
    return listed;
}

std::vector<std::string> SongIdsOfPlaylists(std::span<const Tplaylist> playlists,
                                            const std::vector<std::string> &names)
{
    const TNameMatcher matcher(names);
    std::vector<std::string> ids;
    for (const Tplaylist &playlist : playlists) {
        // Empty playlists are passed over before the name comparison, as they could add no id.
        if (playlist.Items.empty() || !matcher.Matches(ToQString(playlist.Name)))
            continue;
        for (const std::int32_t id : playlist.Items)
            ids.push_back(std::to_string(id));
    }
    return ids;
}

// The runs of characters between blanks; only code 32 separates words.
std::vector<std::string_view> SplitWords(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while ((pos = text.find_first_not_of(' ', pos)) != std::string_view::npos) {
        // For the last word find returns npos, which min turns into the text's length. In "ab  c"
        // the words span 0 to 2 and 4 to 5.
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        words.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

} // namespace

std::vector<std::int32_t> ListedSongs(std::span<const TSong> songs, TSongFilterKind kind,
                                      std::span<const std::string> list)
{
    switch (kind) {
    case sfAll: {
        std::vector<std::int32_t> all(songs.size());
        // The indexes count from 0 and are positions in songs, not song ids.
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<std::int32_t>(i);
        return all;
    }
    case sfAlbums:
        return SongsWithFieldIn(songs, &TSong::Album, list);
    case sfArtists:
        return SongsWithFieldIn(songs, &TSong::Artist, list);
    case sfFileTypes:
        return SongsWithFieldIn(songs, &TSong::FileType, list);
    case sfSongIds:
        return SongsWithIdIn(songs, list);
    case sfSearch:
        return SongsMatchingSearch(songs, list);
    case sfClear:
        break;
    }
    return {};
}

std::optional<TSongChoice> ChoiceOfMarkedEntries(const TiPad &ipad, TCategory category, bool allRowMarked,
                                                 const std::vector<std::string> &markedEntries)
{
    // The All row wins over entries marked along with it.
    if (allRowMarked)
        return TSongChoice{sfAll, {}};
    if (markedEntries.empty())
        return std::nullopt;
    switch (category) {
    case TCategory::Artist:
        return TSongChoice{sfArtists, markedEntries};
    case TCategory::Album:
        return TSongChoice{sfAlbums, markedEntries};
    case TCategory::FileType:
        return TSongChoice{sfFileTypes, markedEntries};
    // A playlist is no field of a song, so its choice is built below from the ids it holds.
    case TCategory::Playlist:
        break;
    }
    std::vector<std::string> ids = SongIdsOfPlaylists(ipad.GetPlaylists(), markedEntries);
    // Playlists without entries were still marked, so the grid is emptied; nullopt would leave the
    // previous songs showing.
    if (ids.empty())
        return TSongChoice{sfClear, {}};
    return TSongChoice{sfSongIds, std::move(ids)};
}

TSearchWords::TSearchWords(std::string_view text)
{
    for (const std::string_view word : SplitWords(text)) {
        std::u16string wide = platform::localToUtf16(word);
        // Malformed bytes cannot occur in a field converted to 8-bit text.
        if (platform::utf16ToLocal(wide) != word)
            Unmatchable = true;
        // Only a word with U+FFFD can match a converted lone surrogate, so other searches avoid
        // converting each field.
        if (wide.find(u'\uFFFD') != std::u16string::npos)
            CompareAsLocal = true;
        Words.push_back(std::move(wide));
    }
}

bool TSearchWords::FoundIn(std::u16string_view field) const
{
    // Substrings of valid UTF-16 and of its UTF-8 form match alike, so the
    // field is searched as stored unless a word could match what a lone
    // surrogate turns into.
    std::u16string converted;
    if (CompareAsLocal) {
        converted = platform::localToUtf16(platform::utf16ToLocal(field));
        // field now views converted, which is declared outside this block so that it outlives the
        // search below.
        field = converted;
    }
    // Without this check all_of would return true for an empty word list and match every field.
    if (Unmatchable || Words.empty())
        return false;
    return std::all_of(Words.begin(), Words.end(),
                       [field](const std::u16string &word) { return field.find(word) != std::u16string_view::npos; });
}

bool SearchFunc(std::string_view searchText, std::string_view field)
{
    // Unlike TSearchWords, this compares the bytes directly with no conversion; a text without
    // words matches nothing here too.
    const std::vector<std::string_view> words = SplitWords(searchText);
    return !words.empty() && std::all_of(words.begin(), words.end(), [field](std::string_view word) {
        return field.find(word) != std::string_view::npos;
    });
}

bool IsRefusedSearchText(std::string_view text)
{
    if (text.find_first_not_of(' ') == std::string_view::npos)
        return true;
    // One trailing blank is accepted and two are refused: "abc " passes, "abc" followed by two
    // blanks does not.
    return text.size() >= 2 && text.ends_with("  ");
}

} // namespace library

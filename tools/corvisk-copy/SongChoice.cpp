/*
 * Turns the parsed options into song indexes with the library's own filter. A search goes to the
 * filter as it is, and without a search or a list every song is taken. Names are first matched to
 * entries of their list, and the marked entries then give the filter its kind and list. One name
 * without a match refuses the whole choice, even if others matched.
 */
#include "SongChoice.h"

#include "ClosestNames.h"
#include "TabFields.h"
#include "library/CategoryList.h"

#include <algorithm>

namespace {

constexpr std::size_t kClosestShown = 5;

std::string_view ListName(TCategory category)
{
    // Without a default case, a compiler can warn about a category that has no name here.
    switch (category) {
    case TCategory::Artist: return "artist";
    case TCategory::Album: return "album";
    case TCategory::Playlist: return "playlist";
    case TCategory::FileType: return "file type";
    }
    return {};
}

std::string NoSuchEntry(TCategory category, const std::string &name, const std::vector<std::string> &entries)
{
    // The names reach a terminal: escaped, so that it shows them rather than obeys them.
    std::string message = "the iPad has no " + std::string(ListName(category)) + " \"" + EscapeField(name) + "\"";
    const std::vector<std::string> closest = ClosestNames(name, entries, kClosestShown);
    // No closest name is taken to mean that the list itself is empty.
    if (closest.empty())
        return message + " (it has none at all)";
    message += "; the closest:";
    for (const std::string &entry : closest)
        message += "\n  " + EscapeField(entry);
    return message;
}

} // namespace

std::variant<std::vector<std::int32_t>, std::string> ChooseSongs(const TiPad &ipad, const TCopyOptions &options)
{
    const std::span<const TSong> songs = ipad.GetSongs();
    if (options.search) {
        // The filter takes a list of texts, so the search goes in as a list of one.
        const std::string list[] = {*options.search};
        return library::ListedSongs(songs, sfSearch, list);
    }
    if (!options.category)
        return library::ListedSongs(songs, sfAll, {});

    // Each name marks the entry of the list that it equals in the list's
    // comparison, as a click on that row would.
    const TCategory category = *options.category;
    const std::vector<std::string> entries = library::CategoryEntries(ipad, category);
    const QCollator collator = library::CategoryCollator();
    std::vector<std::string> marked;
    for (const std::string &name : options.names) {
        const QString wanted = QString::fromStdString(name);
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const std::string &candidate) {
            return collator.compare(wanted, QString::fromStdString(candidate)) == 0;
        });
        if (entry == entries.end())
            return NoSuchEntry(category, name, entries);
        // Keeps the entry as the library spells it, not as typed: "abba" marks "ABBA" if the
        // collator finds them equal.
        marked.push_back(*entry);
    }
    const std::optional<library::TSongChoice> choice = library::ChoiceOfMarkedEntries(ipad, category, false, marked);
    // No choice from the marked entries gives an empty result, not a refusal.
    if (!choice)
        return std::vector<std::int32_t>{};
    return library::ListedSongs(songs, choice->kind, choice->list);
}

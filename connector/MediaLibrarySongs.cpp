#include "MediaLibrarySongs.h"

#include <string_view>
#include <unordered_set>

#include "DeviceLocation.h"
#include "MediaFileTypes.h"
#include "TableScan.h"
#include "platform/LocalText.h"

namespace {

// Names (artists, albums, ...) in the classic form, converted once each; the
// folders stay as stored for the rules that look at them.
using NamesByKey = std::unordered_map<std::int64_t, std::u16string>;
using FoldersByKey = std::unordered_map<std::int64_t, std::string>;

// A table that gives one text to a key, such as an artist's name to its
// item_artist_pid.
struct KeyedTexts {
    std::string_view table;
    std::string_view key;
    std::string_view text;
};

constexpr KeyedTexts kArtists{"item_artist", "item_artist_pid", "item_artist"};
constexpr KeyedTexts kAlbums{"album", "album_pid", "album"};
constexpr KeyedTexts kGenres{"genre", "genre_id", "genre"};
constexpr KeyedTexts kComposers{"composer", "composer_pid", "composer"};
constexpr KeyedTexts kFolders{"base_location", "base_location_id", "path"};
constexpr KeyedTexts kKinds{"location_kind", "location_kind_id", "kind"};

// The texts item_extra keeps for an item; the file name stays as stored for
// the rules that look at it.
struct ItemTexts {
    std::u16string title;
    std::string fileName;
    std::u16string comment, grouping;
};
using ItemTextsByPid = std::unordered_map<std::int64_t, ItemTexts>;
using PidSet = std::unordered_set<std::int64_t>;

std::string storedText(std::string_view text)
{
    return std::string(text);
}

// Reads table into texts, each made by convert (the first row of a key
// wins). An absent table leaves texts empty. False when the table cannot be
// read to its end.
template <typename Texts, typename Convert>
bool readKeyedTexts(MediaLibraryDatabase &database, const TableNames &tables, const KeyedTexts &table,
                    Convert convert, Texts &texts)
{
    if (!tables.contains(table.table))
        return true;
    TableScan scan(database, table.table, {table.key, table.text});
    const int key = scan.column(table.key);
    const int text = scan.column(table.text);
    while (scan.next())
        if (const auto id = scan.integer(key))
            texts.try_emplace(*id, convert(scan.text(text)));
    return scan.completed();
}

bool readItemTexts(MediaLibraryDatabase &database, const TableNames &tables, ItemTextsByPid &texts)
{
    if (!tables.contains("item_extra"))
        return true;
    TableScan scan(database, "item_extra", {"item_pid", "title", "location", "comment", "grouping"});
    const int pid = scan.column("item_pid");
    const int title = scan.column("title");
    const int fileName = scan.column("location");
    const int comment = scan.column("comment");
    const int grouping = scan.column("grouping");
    while (scan.next())
        if (const auto id = scan.integer(pid))
            texts.try_emplace(*id, ItemTexts{platform::localToUtf16(scan.text(title)), std::string(scan.text(fileName)),
                                             platform::localToUtf16(scan.text(comment)),
                                             platform::localToUtf16(scan.text(grouping))});
    return scan.completed();
}

bool readProtectedItems(MediaLibraryDatabase &database, const TableNames &tables, PidSet &protectedItems)
{
    if (!tables.contains("item_store"))
        return true;
    TableScan scan(database, "item_store", {"item_pid", "is_protected"});
    const int pid = scan.column("item_pid");
    const int isProtected = scan.column("is_protected");
    while (scan.next()) {
        const auto id = scan.integer(pid);
        const auto flag = scan.integer(isProtected);
        if (id && flag && *flag != 0)
            protectedItems.insert(*id);
    }
    return scan.completed();
}

// The text of key in texts, or nothing when the key or its row is missing.
template <typename Texts>
const typename Texts::mapped_type *find(const Texts &texts, std::optional<std::int64_t> key)
{
    if (!key)
        return nullptr;
    const auto found = texts.find(*key);
    return found == texts.end() ? nullptr : &found->second;
}

std::u16string name(const std::u16string *text)
{
    return text == nullptr ? std::u16string() : *text;
}

} // namespace

std::optional<MediaLibrarySongs> readMediaLibrarySongs(MediaLibraryDatabase &database, const TableNames &tables)
{
    NamesByKey artists, albums, genres, composers, kinds;
    FoldersByKey folders;
    ItemTextsByPid itemTexts;
    PidSet protectedItems;
    const auto readNames = [&](const KeyedTexts &table, NamesByKey &names) {
        return readKeyedTexts(database, tables, table, platform::localToUtf16, names);
    };
    if (!readNames(kArtists, artists) || !readNames(kAlbums, albums) || !readNames(kGenres, genres) ||
        !readNames(kComposers, composers) || !readNames(kKinds, kinds) ||
        !readKeyedTexts(database, tables, kFolders, storedText, folders) ||
        !readItemTexts(database, tables, itemTexts) || !readProtectedItems(database, tables, protectedItems))
        return std::nullopt;

    MediaLibrarySongs library;
    library.songs.reserve(itemTexts.size());
    library.songIdOfItem.reserve(itemTexts.size());
    TableScan items(database, "item",
                    {"item_pid", "item_artist_pid", "album_pid", "genre_id", "composer_pid", "base_location_id",
                     "location_kind_id"});
    const int pidColumn = items.column("item_pid");
    const int artistColumn = items.column("item_artist_pid");
    const int albumColumn = items.column("album_pid");
    const int genreColumn = items.column("genre_id");
    const int composerColumn = items.column("composer_pid");
    const int folderColumn = items.column("base_location_id");
    const int kindColumn = items.column("location_kind_id");
    while (items.next()) {
        const auto pid = items.integer(pidColumn);
        if (!pid || protectedItems.contains(*pid))
            continue;
        const auto found = itemTexts.find(*pid);
        const std::string *folder = find(folders, items.integer(folderColumn));
        if (found == itemTexts.end() || folder == nullptr || !hasLocalFile(*folder, found->second.fileName))
            continue;
        // Each item_extra row serves one item: its texts can move.
        ItemTexts &texts = found->second;
        const std::u16string *kind = find(kinds, items.integer(kindColumn));

        dbwriter::Song &song = library.songs.emplace_back();
        song.id = static_cast<std::int32_t>(library.songs.size());
        song.title = std::move(texts.title);
        song.location = platform::localToUtf16(colonLocation(*folder, texts.fileName));
        song.album = name(find(albums, items.integer(albumColumn)));
        song.artist = name(find(artists, items.integer(artistColumn)));
        song.genre = name(find(genres, items.integer(genreColumn)));
        song.fileType =
            kind != nullptr && !kind->empty() ? *kind : platform::localToUtf16(fileTypeOfName(texts.fileName));
        song.comment = std::move(texts.comment);
        song.composer = name(find(composers, items.integer(composerColumn)));
        song.grouping = std::move(texts.grouping);
        library.songIdOfItem.try_emplace(*pid, song.id);
    }
    if (!items.completed())
        return std::nullopt;
    return library;
}

#include "MediaLibrarySongs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "DeviceLocation.h"
#include "MediaFileTypes.h"
#include "TableScan.h"
#include "ValuesByKey.h"
#include "library/DeviceTime.h"
#include "platform/HugePages.h"
#include "platform/LocalText.h"

namespace {

// Names (artists, albums, ...) in the classic form, converted once each and
// shared by their songs; the folders stay as stored for the rules that look
// at them.
using NamesByKey = ValuesByKey<dbwriter::SharedText>;
using FoldersByKey = ValuesByKey<std::string>;

// A table that gives one text to a key, such as an artist's name to its
// item_artist_pid.
struct KeyedTexts {
    std::string_view table;
    std::string_view key;
    std::string_view text;
};

// A name of a song kept in a table of its own, keyed by the item's column
// of the same name.
struct NameField {
    KeyedTexts table;
    dbwriter::SharedText dbwriter::Song::*field;
};
constexpr NameField kNameFields[] = {
    {{"item_artist", "item_artist_pid", "item_artist"}, &dbwriter::Song::artist},
    {{"album", "album_pid", "album"}, &dbwriter::Song::album},
    {{"album_artist", "album_artist_pid", "album_artist"}, &dbwriter::Song::albumArtist},
    {{"genre", "genre_id", "genre"}, &dbwriter::Song::genre},
    {{"composer", "composer_pid", "composer"}, &dbwriter::Song::composer},
};
constexpr std::size_t kNameCount = std::size(kNameFields);

constexpr KeyedTexts kFolders{"base_location", "base_location_id", "path"};
constexpr KeyedTexts kKinds{"location_kind", "location_kind_id", "kind"};

std::string storedText(std::string_view text)
{
    return std::string(text);
}

// Texts of the database as the classic form holds them, converted through
// one buffer: a song's own texts cost one allocation each.
class ClassicTexts {
public:
    dbwriter::SharedText operator()(std::string_view text)
    {
        buffer_.clear();
        platform::appendLocalAsUtf16(buffer_, text);
        return dbwriter::SharedText(buffer_);
    }

private:
    std::u16string buffer_;
};

// Reads table into texts, each made by convert (the first row of a key
// wins). An absent table leaves texts empty. False when the table cannot be
// read to its end.
template <typename Texts, typename Convert>
bool readKeyedTexts(MediaLibraryDatabase &database, const TableNames &tables, const KeyedTexts &table,
                    Convert &&convert, Texts &texts)
{
    if (!tables.contains(table.table))
        return true;
    TableScan scan(database, table.table, {table.key, table.text});
    const int key = scan.column(table.key);
    const int text = scan.column(table.text);
    while (scan.next())
        if (const auto id = scan.integer(key))
            texts.tryEmplace(*id, convert(scan.text(text)));
    return scan.completed();
}

// A table of rows keyed by item_pid, read in ascending item_pid beside the
// item table, so that no table of them is ever held: each row is looked at
// once, when its item comes. An absent table has no rows.
class ItemRows {
public:
    ItemRows(MediaLibraryDatabase &database, const TableNames &tables, std::string_view table,
             std::initializer_list<std::string_view> columns)
    {
        if (tables.contains(table)) {
            scan_.emplace(database, table, columns, "item_pid");
            pidColumn_ = scan_->column("item_pid");
        }
    }

    // Moves on to the first row whose item_pid is pid or more; whether it
    // is pid. pids asked for must not go down. Of rows with the same pid the
    // first counts.
    bool seek(std::int64_t pid)
    {
        while (scan_ && !ended_ && (!current_ || *current_ < pid)) {
            ended_ = !scan_->next();
            current_ = ended_ ? std::nullopt : scan_->integer(pidColumn_);
        }
        return !ended_ && current_ == pid;
    }
    const TableScan &row() const { return *scan_; }
    int column(std::string_view name) const { return scan_ ? scan_->column(name) : -1; }
    // No error so far (an absent table has none).
    bool completed() const { return !scan_ || scan_->completed(); }

private:
    std::optional<TableScan> scan_;
    int pidColumn_ = -1;
    std::optional<std::int64_t> current_;
    bool ended_ = false;
};

// The names of songs, by their keys. A large library's names lie scattered
// over far more memory than the cache holds, and the songs in item order
// take them at random: each lookup missed the cache twice, for the slot and
// for the text, and that was a quarter of the read. So a song asks for its
// slots as soon as its item row gives the keys, and for its texts once the
// slots are found, with other work of the song done in between each time.
class SongNames {
public:
    using Keys = std::array<std::optional<std::int64_t>, kNameCount>;
    using Found = std::array<const dbwriter::SharedText *, kNameCount>;

    // False when a table cannot be read to its end.
    template <typename Convert>
    bool read(MediaLibraryDatabase &database, const TableNames &tables, Convert &&convert)
    {
        for (std::size_t i = 0; i < kNameCount; ++i)
            if (!readKeyedTexts(database, tables, kNameFields[i].table, convert, names_[i]))
                return false;
        return true;
    }
    void prefetchSlots(const Keys &keys) const
    {
        for (std::size_t i = 0; i < kNameCount; ++i)
            names_[i].prefetch(keys[i]);
    }
    Found findAndPrefetch(const Keys &keys) const
    {
        Found found;
        for (std::size_t i = 0; i < kNameCount; ++i)
            if ((found[i] = names_[i].find(keys[i])) != nullptr)
                found[i]->prefetch();
        return found;
    }
    static void give(const Found &found, dbwriter::Song &song)
    {
        for (std::size_t i = 0; i < kNameCount; ++i)
            if (found[i] != nullptr)
                song.*kNameFields[i].field = *found[i];
    }

private:
    std::array<NamesByKey, kNameCount> names_;
};

// A number as the classic record holds it (32 bits, or fewer where the
// field is smaller); 0, unknown, for a missing, negative or larger value,
// rather than a wrong one.
template <typename Number = std::uint32_t>
Number classicNumber(std::optional<std::int64_t> value)
{
    if (!value || *value < 0 || *value > std::int64_t{std::numeric_limits<Number>::max()})
        return 0;
    return static_cast<Number>(*value);
}

} // namespace

std::optional<MediaLibrarySongs> readMediaLibrarySongs(MediaLibraryDatabase &database, const TableNames &tables,
                                                       std::size_t maxSongs)
{
    ClassicTexts classicText;
    SongNames names;
    NamesByKey kinds;
    FoldersByKey folders;
    if (!names.read(database, tables, classicText) ||
        !readKeyedTexts(database, tables, kKinds, classicText, kinds) ||
        !readKeyedTexts(database, tables, kFolders, storedText, folders))
        return std::nullopt;

    MediaLibrarySongs library;
    // Songs grow in place: each regrowth took fresh memory, whose first
    // touch cost more than counting the rows (a read without the count took
    // half as long again). The count stops at maxSongs, where reading stops
    // too: a huge table is not walked twice.
    {
        const std::string query =
            "SELECT count(*) FROM (SELECT 1 FROM item LIMIT " + std::to_string(maxSongs) + ")";
        TableScan count(database, query.c_str());
        if (count.next()) {
            const auto reserved = static_cast<std::size_t>(
                std::clamp<std::int64_t>(count.integer(0).value_or(0), 0, static_cast<std::int64_t>(maxSongs)));
            library.songs.reserve(reserved);
            platform::preferHugePages(library.songs.data(), library.songs.capacity() * sizeof(dbwriter::Song));
            library.songIdOfItem.reserve(reserved);
        }
    }
    ItemRows extras(database, tables, "item_extra",
                    {"item_pid", "title", "location", "comment", "grouping", "file_size", "total_time_ms", "year",
                     "track_count", "disc_count"});
    const int titleColumn = extras.column("title");
    const int fileNameColumn = extras.column("location");
    const int commentColumn = extras.column("comment");
    const int groupingColumn = extras.column("grouping");
    const int fileSizeColumn = extras.column("file_size");
    const int durationColumn = extras.column("total_time_ms");
    const int yearColumn = extras.column("year");
    const int trackCountColumn = extras.column("track_count");
    const int discCountColumn = extras.column("disc_count");
    ItemRows stats(database, tables, "item_stats", {"item_pid", "user_rating", "play_count_user"});
    const int ratingColumn = stats.column("user_rating");
    const int playCountColumn = stats.column("play_count_user");
    ItemRows store(database, tables, "item_store", {"item_pid", "is_protected"});
    const int protectedColumn = store.column("is_protected");
    TableScan items(database, "item",
                    {"item_pid", "item_artist_pid", "album_pid", "genre_id", "composer_pid", "base_location_id",
                     "location_kind_id", "album_artist_pid", "track_number", "disc_number", "is_compilation",
                     "date_added"},
                    "item_pid");
    const int pidColumn = items.column("item_pid");
    std::array<int, kNameCount> nameColumns;
    for (std::size_t i = 0; i < kNameCount; ++i)
        nameColumns[i] = items.column(kNameFields[i].table.key);
    const int folderColumn = items.column("base_location_id");
    const int kindColumn = items.column("location_kind_id");
    const int trackNumberColumn = items.column("track_number");
    const int discNumberColumn = items.column("disc_number");
    const int compilationColumn = items.column("is_compilation");
    const int dateAddedColumn = items.column("date_added");
    std::optional<std::int64_t> previous;
    while (items.next()) {
        const auto pid = items.integer(pidColumn);
        // Ascending: anything else is a duplicate or not a pid at all.
        if (!pid || (previous && *pid <= *previous))
            continue;
        previous = pid;
        SongNames::Keys nameKeys;
        for (std::size_t i = 0; i < kNameCount; ++i)
            nameKeys[i] = items.integer(nameColumns[i]);
        names.prefetchSlots(nameKeys);
        if (store.seek(*pid) && store.row().integer(protectedColumn).value_or(0) != 0)
            continue;
        if (!extras.seek(*pid))
            continue;
        const TableScan &extra = extras.row();
        const std::string_view fileName = extra.text(fileNameColumn);
        const std::string *folder = folders.find(items.integer(folderColumn));
        if (folder == nullptr || !hasLocalFile(*folder, fileName))
            continue;
        if (library.songs.size() == maxSongs) {
            library.songsLeftOut = true;
            break;
        }
        const SongNames::Found songNames = names.findAndPrefetch(nameKeys);
        const dbwriter::SharedText *kind = kinds.find(items.integer(kindColumn));

        dbwriter::Song &song = library.songs.emplace_back();
        song.id = static_cast<std::int32_t>(library.songs.size());
        song.title = classicText(extra.text(titleColumn));
        song.location = classicText(colonLocation(*folder, fileName));
        song.fileType = kind != nullptr && !kind->empty() ? *kind : classicText(fileTypeOfName(fileName));
        song.comment = classicText(extra.text(commentColumn));
        song.grouping = classicText(extra.text(groupingColumn));
        TrackDetails &details = song.details;
        details.FileSize = classicNumber(extra.integer(fileSizeColumn));
        details.DurationMs = classicNumber(extra.integer(durationColumn));
        details.Year = classicNumber(extra.integer(yearColumn));
        details.TrackCount = classicNumber(extra.integer(trackCountColumn));
        details.DiscCount = classicNumber(extra.integer(discCountColumn));
        details.TrackNumber = classicNumber(items.integer(trackNumberColumn));
        details.DiscNumber = classicNumber(items.integer(discNumberColumn));
        details.Compilation = items.integer(compilationColumn).value_or(0) != 0;
        details.DateAdded = library::DeviceTimeFrom2001(items.integer(dateAddedColumn));
        if (stats.seek(*pid)) {
            details.Rating = classicNumber<std::uint8_t>(stats.row().integer(ratingColumn));
            details.PlayCount = classicNumber(stats.row().integer(playCountColumn));
        }
        SongNames::give(songNames, song);
        library.songIdOfItem.append(*pid);
    }
    if (!items.completed() || !extras.completed() || !store.completed() || !stats.completed())
        return std::nullopt;
    return library;
}

/*
 * Turns the library's container tables into playlists of song ids. The containers are read first,
 * which settles each playlist's place in the result and an index from container_pid to that place.
 * One of two member readers, chosen by the tables present, then finds each row's playlist through
 * the index and appends the song ids. Playlists must therefore not be reordered or removed once
 * indexed. A scan that breaks off fails the whole read, so a partly filled list is never returned.
 */
#include "MediaLibraryPlaylists.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>

#include "TableScan.h"
#include "ValuesByKey.h"
#include "platform/LocalText.h"

namespace {

using PlaylistIndexes = ValuesByKey<std::size_t>;

constexpr std::size_t kPackedPidBytes = 8;

// A column that gives no integer counts as not set.
bool isSet(const TableScan &scan, int column)
{
    return scan.integer(column).value_or(0) != 0;
}

// The library's own master list, from the first db_info row.
bool readMasterContainer(MediaLibraryDatabase &database, const TableNames &tables,
                         std::optional<std::int64_t> &master)
{
    if (!tables.contains("db_info"))
        return true;
    TableScan scan(database, "db_info", {"primary_container_pid"});
    if (scan.next())
        master = scan.integer(scan.column("primary_container_pid"));
    return scan.completed();
}

// The playlists, still without members, and the index of each by its
// container_pid.
bool readContainers(MediaLibraryDatabase &database, std::optional<std::int64_t> master,
                    std::vector<dbwriter::Playlist> &playlists, PlaylistIndexes &indexes)
{
    TableScan scan(database, "container",
                   {"container_pid", "name", "is_hidden", "smart_criteria", "smart_is_folder"});
    const int pidColumn = scan.column("container_pid");
    const int nameColumn = scan.column("name");
    const int hiddenColumn = scan.column("is_hidden");
    const int criteriaColumn = scan.column("smart_criteria");
    const int folderColumn = scan.column("smart_is_folder");
    while (scan.next()) {
        const auto pid = scan.integer(pidColumn);
        // pid is known to hold a value when it is compared, so an empty master (no db_info table,
        // or no row in it) matches no container.
        if (!pid || pid == master || isSet(scan, hiddenColumn) || isSet(scan, folderColumn))
            continue;
        // The criteria are looked for both as a blob and as text; a single byte in either makes
        // the playlist smart.
        const bool smart = !scan.blob(criteriaColumn).empty() || !scan.text(criteriaColumn).empty();
        // The size now is the place the new playlist gets below: with two playlists held, the pid
        // maps to 2. A container_pid already indexed is refused, so its first row wins. Skipped
        // containers stay out of the index, which is how their members are dropped later.
        if (smart || !indexes.tryEmplace(*pid, playlists.size()))
            continue;
        playlists.push_back({platform::localToUtf16(scan.text(nameColumn)), {}});
    }
    return scan.completed();
}

// container_item: one row per member with its position in the playlist.
bool readMemberRows(MediaLibraryDatabase &database, const PlaylistIndexes &indexes, const SongIdsByItem &songIds,
                    std::vector<dbwriter::Playlist> &playlists)
{
    struct Member {
        std::size_t playlist;
        std::int64_t position;
        std::int32_t songId;
    };
    // Rows arrive in no promised order, so the members of all playlists are gathered and sorted
    // before any list is filled.
    std::vector<Member> members;
    TableScan scan(database, "container_item", {"container_pid", "item_pid", "position"});
    const int containerColumn = scan.column("container_pid");
    const int itemColumn = scan.column("item_pid");
    const int positionColumn = scan.column("position");
    while (scan.next()) {
        const auto container = scan.integer(containerColumn);
        const auto item = scan.integer(itemColumn);
        if (!container || !item)
            continue;
        // Most rows are the master list's, which is no playlist here.
        const std::size_t *playlist = indexes.find(*container);
        if (playlist == nullptr)
            continue;
        // A member without a position counts as 0.
        if (const std::optional<std::int32_t> song = songIds.find(*item))
            members.push_back({*playlist, scan.integer(positionColumn).value_or(0), *song});
    }
    if (!scan.completed())
        return false;
    // Stable: members of equal position keep the table's order.
    std::stable_sort(members.begin(), members.end(), [](const Member &a, const Member &b) {
        // Groups by playlist, then by position: (1, 0), (0, 5), (0, 2) become (0, 2), (0, 5), (1,
        // 0).
        return a.playlist != b.playlist ? a.playlist < b.playlist : a.position < b.position;
    });
    for (const Member &member : members)
        playlists[member.playlist].items.push_back(member.songId);
    return true;
}

// Works down from the last byte, the highest: 01 02 and six zero bytes give 0x0201, or 513. The
// shifts are done unsigned, and the final cast gives pids with the top bit set their negative
// value back.
std::int64_t littleEndian64(std::span<const std::uint8_t, kPackedPidBytes> bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = kPackedPidBytes; i-- > 0;)
        value = (value << 8) | bytes[i];
    return static_cast<std::int64_t>(value);
}

// container_items: one row per playlist, its members packed in a blob; a
// piece shorter than a pid at its end is ignored.
bool readPackedMembers(MediaLibraryDatabase &database, const PlaylistIndexes &indexes, const SongIdsByItem &songIds,
                       std::vector<dbwriter::Playlist> &playlists)
{
    TableScan scan(database, "container_items", {"container_pid", "item_pid_data"});
    const int containerColumn = scan.column("container_pid");
    const int dataColumn = scan.column("item_pid_data");
    while (scan.next()) {
        const auto container = scan.integer(containerColumn);
        const std::size_t *playlist = indexes.find(container);
        if (playlist == nullptr)
            continue;
        auto &items = playlists[*playlist].items;
        const std::span<const std::uint8_t> data = scan.blob(dataColumn);
        // at never passes the size, so the unsigned difference cannot wrap: 20 bytes give pids at
        // 0 and 8, and the 4 left at 16 end the loop. The order in the blob is kept as the
        // playlist's order.
        for (std::size_t at = 0; data.size() - at >= kPackedPidBytes; at += kPackedPidBytes) {
            if (const std::optional<std::int32_t> song =
                    songIds.find(littleEndian64(data.subspan(at).first<kPackedPidBytes>())))
                items.push_back(*song);
        }
    }
    return scan.completed();
}

} // namespace

std::optional<std::vector<dbwriter::Playlist>> readMediaLibraryPlaylists(MediaLibraryDatabase &database,
                                                                         const TableNames &tables,
                                                                         const SongIdsByItem &songIdOfItem)
{
    std::vector<dbwriter::Playlist> playlists;
    // A library without this table has no playlists, which is an empty answer and not a failure.
    if (!tables.contains("container"))
        return playlists;
    std::optional<std::int64_t> master;
    PlaylistIndexes indexes;
    if (!readMasterContainer(database, tables, master) || !readContainers(database, master, playlists, indexes))
        return std::nullopt;
    // The master list alone has as many members as the library has items.
    if (playlists.empty())
        return playlists;
    // Stays true when neither member table exists; the playlists are then returned by name,
    // without members.
    bool membersRead = true;
    // Only one of the tables is read, so a database with both does not get its members twice.
    if (tables.contains("container_item"))
        membersRead = readMemberRows(database, indexes, songIdOfItem, playlists);
    else if (tables.contains("container_items"))
        membersRead = readPackedMembers(database, indexes, songIdOfItem, playlists);
    if (!membersRead)
        return std::nullopt;
    return playlists;
}

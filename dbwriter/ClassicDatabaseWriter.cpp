#include "ClassicDatabaseWriter.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "ZlibStream.h"

namespace dbwriter {

namespace {

constexpr std::u16string_view kMasterTitle = u"Library";
constexpr std::size_t kItemBytes = kItemHeader + kPositionObjectLength;
// How much the compressed form writes before handing it to zlib: small
// enough to stay in the cache and never to be a large allocation.
constexpr std::size_t kPieceBytes = 256 << 10;

std::int32_t count32(std::size_t count)
{
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("too large for the classic database");
    return static_cast<std::int32_t>(count);
}

std::size_t stringObjectBytes(std::u16string_view text)
{
    return kStringOffset + 2 * text.size();
}

std::size_t songBytes(const Song &song)
{
    std::size_t bytes = kTrackHeader;
    for (const auto &field : kSongFields)
        if (!(song.*field.text).empty())
            bytes += stringObjectBytes(song.*field.text);
    return bytes;
}

std::size_t playlistBytes(std::u16string_view name, std::size_t itemCount)
{
    return kPlaylistHeader + stringObjectBytes(name) + itemCount * kItemBytes;
}

// The lengths of the two sections and of the whole database.
struct Lengths {
    std::int32_t tracks, playlists, database;
};

Lengths lengthsOf(const Library &library)
{
    std::size_t tracks = kSectionHeader + kListHeader;
    for (const Song &song : library.songs)
        tracks += songBytes(song);
    std::size_t playlists = kSectionHeader + kListHeader + playlistBytes(kMasterTitle, library.songs.size());
    for (const Playlist &playlist : library.playlists)
        playlists += playlistBytes(playlist.name, playlist.items.size());
    return {count32(tracks), count32(playlists), count32(kDatabaseHeader + tracks + playlists)};
}

// Sets the total length of a record whose header starts at start; the
// children that follow must come to exactly that length.
void setLength(Bytes &out, std::size_t start, std::size_t length)
{
    putInt32(out, start + 8, count32(length));
}

// emit(out) after each item: the master list of a large library alone takes
// tens of megabytes.
template <typename Items, typename Emit>
void appendPlaylist(Bytes &out, std::u16string_view name, const Items &items, bool master, Emit &emit)
{
    const std::size_t start = appendPlaylistHeader(out, 1, count32(items.size()), master);
    setLength(out, start, playlistBytes(name, items.size()));
    appendStringObject(out, 1, name);
    for (const auto &item : items) {
        appendPlaylistItem(out, item, true);
        emit(out);
    }
}

// The ids of every song, in order, for the master playlist.
struct EverySong {
    const std::vector<Song> &songs;
    struct Iterator {
        std::vector<Song>::const_iterator at;
        std::int32_t operator*() const { return at->id; }
        Iterator &operator++() { return ++at, *this; }
        bool operator!=(const Iterator &other) const { return at != other.at; }
    };
    Iterator begin() const { return {songs.begin()}; }
    Iterator end() const { return {songs.end()}; }
    std::size_t size() const { return songs.size(); }
};

// Writes the whole library to out in record order. Every record's header
// goes out before its children, so all lengths are reckoned first. After the
// database header and after each song and playlist, emit(out) may take the
// bytes written so far and empty out; so may it after each playlist item.
template <typename Emit>
void writeDatabase(const Library &library, Bytes &out, Emit emit)
{
    const Lengths lengths = lengthsOf(library);
    setLength(out, appendDatabaseHeader(out, 2), static_cast<std::size_t>(lengths.database));
    emit(out);

    setLength(out, appendSectionHeader(out, 1), static_cast<std::size_t>(lengths.tracks));
    appendTrackList(out, count32(library.songs.size()));
    for (const Song &song : library.songs) {
        const std::size_t track = appendTrackHeader(out, song.id, songObjectCount(song), song.details);
        setLength(out, track, songBytes(song));
        appendSongObjects(out, song);
        emit(out);
    }

    setLength(out, appendSectionHeader(out, 2), static_cast<std::size_t>(lengths.playlists));
    appendPlaylistList(out, count32(library.playlists.size() + 1));
    appendPlaylist(out, kMasterTitle, EverySong{library.songs}, true, emit);
    emit(out);
    for (const Playlist &playlist : library.playlists) {
        appendPlaylist(out, playlist.name, playlist.items, false, emit);
        emit(out);
    }
}

} // namespace

void appendSongObjects(Bytes &out, const Song &song)
{
    for (const auto &[type, text] : kSongFields)
        if (!(song.*text).empty())
            appendStringObject(out, type, song.*text);
}

std::int32_t songObjectCount(const Song &song)
{
    std::int32_t count = 0;
    for (const auto &field : kSongFields)
        count += (song.*field.text).empty() ? 0 : 1;
    return count;
}

Bytes plainDatabase(const Library &library)
{
    Bytes out;
    out.reserve(static_cast<std::size_t>(lengthsOf(library).database));
    writeDatabase(library, out, [](Bytes &) {});
    return out;
}

Bytes compress(const Bytes &plainDatabase, int level)
{
    if (plainDatabase.size() < 8)
        throw std::invalid_argument("no database header");
    std::int32_t headerLength = 0;
    std::memcpy(&headerLength, plainDatabase.data() + 4, 4);
    if (headerLength < 0 || static_cast<std::size_t>(headerLength) > plainDatabase.size())
        throw std::invalid_argument("database header longer than the database");
    const auto header = std::span(plainDatabase).first(static_cast<std::size_t>(headerLength));
    Bytes bytes(header.begin(), header.end());
    appendZlibStream(bytes, std::span(plainDatabase).subspan(header.size()), level);
    return bytes;
}

void writeCompressedDatabase(const Library &library, int level,
                             const std::function<void(std::span<const std::uint8_t>)> &sink)
{
    // The header as is, then the rest through zlib a piece at a time: the
    // plain form is never held whole, nor the compressed one.
    Bytes compressed;
    Bytes piece;
    piece.reserve(kPieceBytes + kPieceBytes / 2);
    std::optional<ZlibStream> stream;
    const auto handOver = [&] {
        sink(compressed);
        compressed.clear();
    };
    writeDatabase(library, piece, [&](Bytes &written) {
        if (!stream) {
            compressed = written;
            handOver();
            stream.emplace(compressed, level);
            written.clear();
        } else if (written.size() >= kPieceBytes) {
            stream->write(written);
            written.clear();
            handOver();
        }
    });
    stream->write(piece);
    stream->finish();
    handOver();
}

Bytes compressedDatabase(const Library &library, int level)
{
    Bytes compressed;
    writeCompressedDatabase(library, level, [&compressed](std::span<const std::uint8_t> piece) {
        compressed.insert(compressed.end(), piece.begin(), piece.end());
    });
    return compressed;
}

LeftOut fitToLimits(Library &library, const Limits &limits)
{
    LeftOut leftOut;
    // The bytes of the empty form: database, both sections, the master list.
    std::size_t used = kDatabaseHeader + 2 * (kSectionHeader + kListHeader) + playlistBytes(kMasterTitle, 0);
    const auto take = [&](std::size_t bytes) {
        if (used > limits.databaseBytes || bytes > limits.databaseBytes - used)
            return false;
        used += bytes;
        return true;
    };
    std::size_t keep = 0;
    while (keep < library.songs.size() && keep < limits.songs && take(songBytes(library.songs[keep]) + kItemBytes))
        ++keep;
    leftOut.songs = library.songs.size() - keep;
    library.songs.resize(keep);
    // Only entries need it: a set of half a million ids takes longer to
    // build than all the rest of the fitting.
    const bool anyEntries = std::any_of(library.playlists.begin(), library.playlists.end(),
                                        [](const Playlist &playlist) { return !playlist.items.empty(); });
    std::unordered_set<std::int32_t> kept;
    if (leftOut.songs != 0 && anyEntries)
        for (const Song &song : library.songs)
            kept.insert(song.id);

    std::size_t playlists = 0;
    bool full = false;
    for (Playlist &playlist : library.playlists) {
        const std::size_t entries = playlist.items.size();
        if (full || playlists == limits.playlists || !take(playlistBytes(playlist.name, 0))) {
            full = true;
            leftOut.entries += entries;
            continue;
        }
        ++playlists;
        std::size_t written = 0;
        for (const std::int32_t item : playlist.items) {
            if (leftOut.songs != 0 && !kept.contains(item))
                continue;
            if (!take(kItemBytes)) {
                full = true;
                break;
            }
            playlist.items[written++] = item;
        }
        playlist.items.resize(written);
        leftOut.entries += entries - written;
    }
    leftOut.playlists = library.playlists.size() - playlists;
    library.playlists.resize(playlists);
    return leftOut;
}

} // namespace dbwriter

/*
 * Turns the classic library description into the newer database form through a
 * MediaLibraryBuilder. modernItem maps one song, and itemPid maps ids for songs and playlist
 * entries alike, which is what ties the two together. writeModernLibrary splits the work at a
 * checkpoint: what is added before it goes into the database file, what comes after stays in the
 * log. The order of its calls therefore decides what a reader that ignores the log would miss.
 */
#include "ModernDemoLibrary.h"

#include <unordered_map>

#include "library/DeviceTime.h"
#include "platform/LocalText.h"
#include "support/MediaLibraryBuilder.h"

namespace demo {

namespace {

// How many songs at the end of the list are added after the checkpoint.
constexpr std::size_t kSongsOnlyInTheLog = 5;
// The playlists number from 100, so they don't meet this pid.
constexpr std::int64_t kMasterContainer = 1;

// Item ids of a device are large and of both signs.
std::int64_t itemPid(std::int32_t songId)
{
    // Multiplying by an odd number modulo 2^64 gives different results for different ids, and the
    // same id gives the same pid each time. Id 1 comes out negative, id 2 positive. The product is
    // unsigned because it overflows, which signed arithmetic must not do.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(songId) * 0x9E3779B97F4A7C15u);
}

testsupport::ModernItem modernItem(const testsupport::SongSpec &song)
{
    testsupport::ModernItem item;
    item.pid = itemPid(song.id);
    item.title = platform::utf16ToLocal(song.title);
    item.album = platform::utf16ToLocal(song.album);
    item.artist = platform::utf16ToLocal(song.artist);
    item.genre = platform::utf16ToLocal(song.genre);
    item.composer = platform::utf16ToLocal(song.composer);
    item.comment = platform::utf16ToLocal(song.comment);
    item.grouping = platform::utf16ToLocal(song.grouping);
    // The kind where the classic library named one; else the extension tells.
    item.kind = platform::utf16ToLocal(song.fileType);
    item.albumArtist = platform::utf16ToLocal(song.albumArtist);
    const TrackDetails &details = song.details;
    item.fileSize = details.FileSize;
    item.durationMs = details.DurationMs;
    item.year = details.Year;
    item.trackNumber = details.TrackNumber;
    item.trackCount = details.TrackCount;
    item.discNumber = details.DiscNumber;
    item.discCount = details.DiscCount;
    item.compilation = details.Compilation ? 1 : 0;
    // Zero means no known date; converting it would yield a real but wrong one, so the item keeps
    // its default.
    if (details.DateAdded != 0)
        item.dateAdded = library::SecondsSince2001FromDevice(details.DateAdded);
    item.rating = details.Rating;
    item.playCount = details.PlayCount;
    // ":iTunes_Control:Music:F07:KQBD.wav": the folder and the file name.
    std::string path = platform::utf16ToLocal(song.location);
    for (char &c : path)
        if (c == ':')
            c = '/';
    // "/iTunes_Control/Music/F07/KQBD.wav" has its last slash at 25. The folder is the 24
    // characters from position 1, without the leading slash, and the name is what follows the
    // slash.
    const std::size_t slash = path.rfind('/');
    item.folder = path.substr(1, slash - 1);
    item.fileName = path.substr(slash + 1);
    return item;
}

} // namespace

void writeModernLibrary(const std::filesystem::path &file, const testsupport::LibrarySpec &library)
{
    std::filesystem::create_directories(file.parent_path());
    testsupport::MediaLibraryBuilder modern(file, testsupport::MemberForm::Rows);
    testsupport::ModernContainer master{.pid = kMasterContainer, .name = "Library"};
    // With 275 songs, 270 go in before the checkpoint. With five or fewer, none do; the test also
    // keeps the unsigned subtraction from wrapping round.
    const std::size_t checkpointed =
        library.songs.size() > kSongsOnlyInTheLog ? library.songs.size() - kSongsOnlyInTheLog : 0;
    for (std::size_t i = 0; i < checkpointed; ++i) {
        modern.add(modernItem(library.songs[i]));
        master.items.push_back(itemPid(library.songs[i].id));
    }
    testsupport::ModernItem cloud{.pid = -1, .title = "Only in the Cloud", .fileName = "CLD1.m4a",
                                  .folder = "CloudAssets"};
    testsupport::ModernItem package{.pid = -2, .title = "Streaming Film", .fileName = "FILM.movpkg",
                                    .folder = "iTunes_Control/Music/F00"};
    // Both are listed in the master container like ordinary songs, so a reader has to recognise
    // them by their own data.
    for (const auto &leftOut : {cloud, package}) {
        modern.add(leftOut);
        master.items.push_back(leftOut.pid);
    }
    // Leaves out the last playlist for later. Written as p + 1 < size because size - 1 would wrap
    // round for an empty list.
    for (std::size_t p = 0; p + 1 < library.playlists.size(); ++p) {
        testsupport::ModernContainer container{.pid = 100 + static_cast<std::int64_t>(p),
                                               .name = platform::utf16ToLocal(library.playlists[p].name)};
        // Repeated ids and ids without a song are passed on as they are, so the playlist keeps its
        // length and order.
        for (const std::int32_t id : library.playlists[p].items)
            container.items.push_back(itemPid(id));
        modern.add(container);
    }
    modern.checkpoint();

    // What the device did since: a few songs added, a playlist made.
    for (std::size_t i = checkpointed; i < library.songs.size(); ++i) {
        modern.add(modernItem(library.songs[i]));
        master.items.push_back(itemPid(library.songs[i].id));
    }
    // Added only now, since its item list has just become complete. Its membership is thus in the
    // log too, even for the songs in the main file.
    modern.add(master);
    modern.setMasterContainer(kMasterContainer);
    if (!library.playlists.empty()) {
        const auto &last = library.playlists.back();
        // Continues the numbering of the loop above: of six playlists, that one used 100 to 104
        // and this is 105.
        testsupport::ModernContainer container{.pid = 100 + static_cast<std::int64_t>(library.playlists.size() - 1),
                                               .name = platform::utf16ToLocal(last.name)};
        for (const std::int32_t id : last.items)
            container.items.push_back(itemPid(id));
        modern.add(container);
    }
    modern.close();
}

} // namespace demo

// Reading a 100,000-song database: our loaders and queries against libgpod's
// parser on the same file, measured in one run, best of several.
#include "library/InflateRemainder.h"
#include "library/ReadWholeFile.h"
#include "library/iPadcomponent.h"
#include "support/DatabaseBuilder.h"
#include "support/TempFolder.h"

#include <gpod/itdb.h>

#include <QLocale>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

using namespace testsupport;

namespace {

constexpr int kSongs = 100'000;
constexpr int kPlaylists = 20;
constexpr int kRuns = 7;

// Best wall time of kRuns calls, in milliseconds.
double BestOf(const std::function<void()> &work, int runs = kRuns)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

std::u16string Ascii(const std::string &text)
{
    return std::u16string(text.begin(), text.end());
}

// Names of realistic length, some with accents, CJK or emoji; the same
// number always gives the same name.
std::u16string Name(const char *kind, int number)
{
    static const std::u16string flavours[] = {u"", u" (Remastered)", u" — Live in München", u" 東京の夜",
                                              u" feat. Beyoncé", u" 😀", u" and the Orchestra", u""};
    return Ascii(std::string(kind) + " " + std::to_string(number)) + flavours[number % std::size(flavours)];
}

LibrarySpec MakeLibrary()
{
    std::mt19937 random(2024);
    static const std::u16string fileTypes[] = {u"MPEG audio file", u"AAC audio file", u"Apple Lossless audio file",
                                               u"Purchased AAC audio file", u"WAV audio file"};
    static const std::u16string genres[] = {u"Rock", u"Pop", u"Jazz", u"Classical", u"Hip-Hop", u"Electronic",
                                            u"Folk", u"Soundtrack", u"Country", u"Metal", u"Blues", u"Reggae"};
    LibrarySpec library;
    library.songs.reserve(kSongs);
    for (int i = 0; i < kSongs; ++i) {
        SongSpec song;
        song.id = 1000 + i;
        song.title = Name("Song title number", i);
        song.location = Ascii(":iPod_Control:Music:F" + std::to_string(i % 50) + ":" + std::to_string(random() % 100000)
                              + ".mp3");
        const int album = static_cast<int>(random() % 8000);
        song.album = Name("Album", album);
        song.artist = Name("Artist", album % 3000);
        song.genre = genres[random() % std::size(genres)];
        song.fileType = fileTypes[random() % std::size(fileTypes)];
        if (random() % 4 == 0)
            song.comment = u"Ripped from CD, 256 kbps";
        if (random() % 3 == 0)
            song.composer = Name("Composer", album % 500);
        if (random() % 20 == 0)
            song.grouping = u"Favourites";
        library.songs.push_back(std::move(song));
    }
    for (int p = 0; p < kPlaylists; ++p) {
        PlaylistSpec playlist{Name("Playlist", p), {}};
        const int size = 50 + static_cast<int>(random() % 5000);
        for (int j = 0; j < size; ++j)
            playlist.items.push_back(1000 + static_cast<int>(random() % kSongs));
        library.playlists.push_back(std::move(playlist));
    }
    return library;
}

} // namespace

int main()
{
    TempFolder folder;
    const std::string plainFile = (folder.path() / "idba.ant").string();
    const std::string compressedFile = (folder.path() / "icdba.ant").string();
    {
        const LibrarySpec library = MakeLibrary();
        const Bytes plain = plainDatabase(library);
        const Bytes compressed = compress(plain);
        writeFile(plainFile, plain);
        writeFile(compressedFile, compressed);
        std::printf("database: %d songs, %d playlists; plain %.1f MB, compressed %.1f MB\n", kSongs, kPlaylists,
                    plain.size() / 1e6, compressed.size() / 1e6);
    }

    TiPad ipad;
    ipad.SetDataFolder(folder.withSeparator());

    const double readFile = BestOf([&] { library::ReadWholeFile(plainFile); });
    const double plainLoad = BestOf([&] { ipad.LoadDatabase(); });
    if (ipad.GetSongCount() != kSongs || ipad.GetPlaylistCount() != kPlaylists) {
        std::fprintf(stderr, "plain load read %d songs, %d playlists\n", ipad.GetSongCount(), ipad.GetPlaylistCount());
        return 1;
    }
    const double compressedLoad = BestOf([&] { ipad.LoadCompressedDatabase(); });
    if (ipad.GetSongCount() != kSongs)
        return 1;

    const auto compressed = *library::ReadWholeFile(compressedFile);
    const std::span<const std::uint8_t> remainder(compressed.data() + 0xBC, compressed.size() - 0xBC);
    const double inflateAlone = BestOf([&] {
        std::vector<std::uint8_t> target;
        library::InflateRemainder(remainder, target, 1u << 31);
    });

    int gpodTracks = 0;
    const double gpodParse = BestOf(
        [&] {
            GError *error = nullptr;
            Itdb_iTunesDB *db = itdb_parse_file(plainFile.c_str(), &error);
            gpodTracks = db ? static_cast<int>(itdb_tracks_number(db)) : -1;
            if (db)
                itdb_free(db);
            if (error)
                g_error_free(error);
        },
        3);
    if (gpodTracks != kSongs) {
        std::fprintf(stderr, "libgpod parsed %d tracks, not %d: the comparison is void\n", gpodTracks, kSongs);
        return 1;
    }

    std::printf("best of %d runs (libgpod: best of 3), milliseconds\n", kRuns);
    std::printf("  read file into memory       %9.1f\n", readFile);
    std::printf("  LoadDatabase                %9.1f\n", plainLoad);
    std::printf("  LoadCompressedDatabase      %9.1f\n", compressedLoad);
    std::printf("  zlib inflate alone          %9.1f\n", inflateAlone);
    std::printf("  libgpod itdb_parse_file     %9.1f\n", gpodParse);

    for (const char *locale : {"", "en_US"}) {
        if (*locale)
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        std::size_t sizes[4] = {};
        const double albums = BestOf([&] { sizes[0] = ipad.GetAlbums().size(); });
        const double artists = BestOf([&] { sizes[1] = ipad.GetArtists().size(); });
        const double fileTypes = BestOf([&] { sizes[2] = ipad.GetFileTypes().size(); });
        const double names = BestOf([&] { sizes[3] = ipad.GetPlaylistNames().size(); });
        std::printf("queries, locale %s\n", QLocale().name().toUtf8().constData());
        std::printf("  GetAlbums        (%5zu)    %9.1f\n", sizes[0], albums);
        std::printf("  GetArtists       (%5zu)    %9.1f\n", sizes[1], artists);
        std::printf("  GetFileTypes     (%5zu)    %9.1f\n", sizes[2], fileTypes);
        std::printf("  GetPlaylistNames (%5zu)    %9.1f\n", sizes[3], names);
    }

    std::printf("ratios\n");
    std::printf("  libgpod parse / LoadDatabase                         %6.2f  (goal >= 3)\n", gpodParse / plainLoad);
    std::printf("  LoadCompressedDatabase / (inflate + LoadDatabase)    %6.2f  (goal <= 1.5)\n",
                compressedLoad / (inflateAlone + plainLoad));
    std::printf("  LoadDatabase / read file                             %6.2f\n", plainLoad / readFile);
    return 0;
}

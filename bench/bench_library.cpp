// Reading a 100,000-song database: our loaders and queries against libgpod's
// parser on the same file, measured in one run, best of several.
#include "library/InflateRemainder.h"
#include "library/ReadWholeFile.h"
#include "library/iPadcomponent.h"
#include "BenchSupport.h"
#include "support/DatabaseBuilder.h"
#include "support/TempFolder.h"

#include <gpod/itdb.h>

#include <QLocale>

#include <chrono>
#include <cstdio>
#include <string>

using namespace benchsupport;
using namespace testsupport;

namespace {

constexpr int kSongs = 100'000;
constexpr int kPlaylists = 20;
constexpr int kRuns = 7;

} // namespace

int main()
{
    TempFolder folder;
    const std::string plainFile = (folder.path() / "idba.ant").string();
    const std::string compressedFile = (folder.path() / "icdba.ant").string();
    {
        const LibrarySpec library = MakeBenchLibrary(kSongs, kPlaylists);
        const Bytes plain = plainDatabase(library);
        const Bytes compressed = compress(plain);
        writeFile(plainFile, plain);
        writeFile(compressedFile, compressed);
        std::printf("database: %d songs, %d playlists; plain %.1f MB, compressed %.1f MB\n", kSongs, kPlaylists,
                    plain.size() / 1e6, compressed.size() / 1e6);
    }

    TiPad ipad;
    ipad.SetDataFolder(folder.withSeparator());

    const double readFile = BestOf(kRuns, [&] { library::ReadWholeFile(plainFile); });
    const double plainLoad = BestOf(kRuns, [&] { ipad.LoadDatabase(); });
    if (ipad.GetSongCount() != kSongs || ipad.GetPlaylistCount() != kPlaylists) {
        std::fprintf(stderr, "plain load read %d songs, %d playlists\n", ipad.GetSongCount(), ipad.GetPlaylistCount());
        return 1;
    }
    const double compressedLoad = BestOf(kRuns, [&] { ipad.LoadCompressedDatabase(); });
    if (ipad.GetSongCount() != kSongs)
        return 1;

    const auto compressed = *library::ReadWholeFile(compressedFile);
    const std::span<const std::uint8_t> remainder(compressed.data() + 0xBC, compressed.size() - 0xBC);
    const double inflateAlone = BestOf(kRuns, [&] {
        std::vector<std::uint8_t> target;
        library::InflateRemainder(remainder, target, 1u << 31);
    });

    int gpodTracks = 0;
    const double gpodParse = BestOf(
        3, [&] {
            GError *error = nullptr;
            Itdb_iTunesDB *db = itdb_parse_file(plainFile.c_str(), &error);
            gpodTracks = db ? static_cast<int>(itdb_tracks_number(db)) : -1;
            if (db)
                itdb_free(db);
            if (error)
                g_error_free(error);
        });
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
        const double albums = BestOf(kRuns, [&] { sizes[0] = ipad.GetAlbums().size(); });
        const double artists = BestOf(kRuns, [&] { sizes[1] = ipad.GetArtists().size(); });
        const double fileTypes = BestOf(kRuns, [&] { sizes[2] = ipad.GetFileTypes().size(); });
        const double names = BestOf(kRuns, [&] { sizes[3] = ipad.GetPlaylistNames().size(); });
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

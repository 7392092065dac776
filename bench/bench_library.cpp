// Reading the device's music database: our loaders against libgpod's parser
// on files that libgpod itself wrote, at several library sizes, in one run.
// Each figure is the best of several runs; the peak resident size is what a
// load adds to the process at its highest (the loaded library included).
// Last, corvisk-dump and gpod-dump as whole processes on 50,000 songs (or
// LARGEST, when that is fewer).
//
//   bench_library [FOLDER [LARGEST]]
//     FOLDER keeps the libgpod-written databases between runs (default:
//     bench/databases beside this program); writing them takes a while.
//     LARGEST leaves out the sizes above it (default: all, up to 100,000).
#include "BenchSupport.h"
#include "GpodDatabase.h"

#include "library/InflateRemainder.h"
#include "library/ReadWholeFile.h"
#include "library/iPadcomponent.h"
#include "platform/FileDescriptor.h"
#include "support/DatabaseBuilder.h"
#include "support/TempFolder.h"

#include <gpod/itdb.h>

#include <QLocale>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSizes[] = {1'000, 10'000, 50'000, 100'000};
constexpr int kProcessSongs = 50'000;
constexpr int kRuns = 7;
constexpr int kGpodRuns = 3;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(prefix))
            return std::stol(line.substr(prefix.size()));
    return -1;
}

// Resets the process's peak resident size to its current size.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Measure {
    double bestMs = 1e300;
    double peakMB = 0; // the most any run added to the resident size at its peak
};

// Runs work runs times; each run starts from a fresh state and its result is
// freed after the clock stops, so only the load itself is timed.
Measure Time(const std::function<std::function<void()>()> &work, int runs = kRuns)
{
    Measure measure;
    for (int i = 0; i < runs; ++i) {
        ResetPeak();
        const long before = StatusKiB("VmRSS");
        const auto start = Clock::now();
        const std::function<void()> release = work();
        measure.bestMs = std::min(measure.bestMs, MillisecondsSince(start));
        // Later runs may reuse memory an earlier one freed: the first shows the true peak.
        measure.peakMB = std::max(measure.peakMB, static_cast<double>(StatusKiB("VmHWM") - before) / 1024.0);
        release();
    }
    return measure;
}

// A load into a fresh library, which is handed back to be freed untimed.
std::function<std::function<void()>()> Loading(const std::function<void(TiPad &)> &load)
{
    return [load] {
        auto ipad = std::make_shared<TiPad>();
        load(*ipad);
        if (ipad->GetSongCount() == 0)
            throw std::runtime_error("a load read no songs");
        return [ipad]() mutable { ipad.reset(); };
    };
}

std::function<std::function<void()>()> GpodParse(const fs::path &file, int songs)
{
    return [file, songs] {
        GError *error = nullptr;
        Itdb_iTunesDB *db = itdb_parse_file(file.c_str(), &error);
        if (error)
            g_error_free(error);
        if (!db || static_cast<int>(itdb_tracks_number(db)) != songs)
            throw std::runtime_error("libgpod did not read the database it wrote");
        return [db] { itdb_free(db); };
    };
}

// A whole-process run with its output discarded.
double RunMs(const std::vector<std::string> &arguments)
{
    const auto start = Clock::now();
    benchsupport::RunProgram(arguments);
    return MillisecondsSince(start);
}

std::string ReadText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void CompareLibrarySizes(const fs::path &databases, int largest, const testsupport::TempFolder &scratch)
{
    std::printf("loads, best of %d runs (libgpod: best of %d), milliseconds; peak: MB added to the resident size\n",
                kRuns, kGpodRuns);
    std::printf("%8s %8s %8s | %7s %7s %7s %7s %7s %8s | %6s %6s %6s | %6s %6s\n", "songs", "plainMB", "comprMB", "read",
                "parse", "Load", "LoadCmp", "inflate", "libgpod", "pkLoad", "pkCmp", "pkGpod", "gpod/L",
                "Cmp/L");
    for (const int songs : kSizes) {
        if (songs > largest)
            break;
        const fs::path plainFile = GpodDatabase(databases, songs);
        const auto plain = *library::ReadWholeFile(plainFile);
        const testsupport::Bytes compressed = testsupport::compress(plain);
        const fs::path compressedFile = scratch / ("icdba-" + std::to_string(songs) + ".ant");
        testsupport::writeFile(compressedFile.string(), compressed);

        std::int32_t headerLength = 0;
        std::copy_n(plain.begin() + 4, 4, reinterpret_cast<std::uint8_t *>(&headerLength));
        const std::span<const std::uint8_t> remainder(compressed.begin() + headerLength, compressed.end());

        const Measure read = Time([&] {
            auto bytes = std::make_shared<std::vector<std::uint8_t>>(*library::ReadWholeFile(plainFile));
            return [bytes]() mutable { bytes.reset(); };
        });
        const Measure parse = Time(Loading([&](TiPad &ipad) { ipad.LoadDatabaseBytes(plain); }));
        const Measure load = Time(Loading([&](TiPad &ipad) { ipad.LoadDatabaseFile(plainFile); }));
        const Measure loadCompressed =
            Time(Loading([&](TiPad &ipad) { ipad.LoadCompressedDatabaseFile(compressedFile); }));
        const Measure inflate = Time([&] {
            auto target = std::make_shared<library::ImageBuffer>(plain.size());
            library::InflateRemainder(remainder, *target);
            return [target]() mutable { target.reset(); };
        });
        const Measure gpod = Time(GpodParse(plainFile, songs), kGpodRuns);

        std::printf("%8d %8.1f %8.1f | %7.1f %7.1f %7.1f %7.1f %7.1f %8.1f | %6.0f %6.0f %6.0f | %6.2f %6.2f\n", songs,
                    plain.size() / 1e6, compressed.size() / 1e6, read.bestMs, parse.bestMs, load.bestMs,
                    loadCompressed.bestMs, inflate.bestMs, gpod.bestMs, load.peakMB, loadCompressed.peakMB,
                    gpod.peakMB, gpod.bestMs / load.bestMs, loadCompressed.bestMs / load.bestMs);
        std::fflush(stdout); // each size as soon as it is measured
    }
    std::printf("  read: the file into memory; parse: LoadDatabaseBytes on bytes already in memory;\n"
                "  Load, LoadCmp: the plain and compressed files; inflate: the compressed remainder alone;\n"
                "  goals at 100,000 songs: gpod/L >= 8, Cmp/L <= 1.5\n");
}

void CompareProcesses(const fs::path &databases, int songs, const testsupport::TempFolder &scratch)
{
    const std::string plainFile = GpodDatabase(databases, songs).string();
    // The size comparison has made it already unless LARGEST left it out.
    const std::string compressedFile = (scratch / ("icdba-" + std::to_string(songs) + ".ant")).string();
    if (!fs::exists(compressedFile))
        testsupport::writeFile(compressedFile, testsupport::compress(*library::ReadWholeFile(plainFile)));
    const std::vector<std::string> dumpPlain{CORVISK_DUMP, plainFile};
    const std::vector<std::string> dumpCompressed{CORVISK_DUMP, "--compressed", compressedFile};
    const std::vector<std::string> gpodDump{GPOD_DUMP, plainFile};

    // The comparison holds only if both print the same library.
    const auto listing = [&](const std::vector<std::string> &arguments, const char *name) {
        const fs::path file = scratch / name;
        const platform::FileDescriptor output(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!output.valid())
            throw std::runtime_error("cannot write " + file.string());
        benchsupport::RunProgram(arguments, output.get());
        return ReadText(file);
    };
    const std::string expected = listing(gpodDump, "gpod.txt");
    if (listing(dumpPlain, "plain.txt") != expected || listing(dumpCompressed, "compressed.txt") != expected)
        throw std::runtime_error("corvisk-dump and gpod-dump print different listings");

    double plain = 1e300, compressed = 1e300, gpod = 1e300;
    for (int i = 0; i < kRuns; ++i) { // alternating, so all meet the machine alike
        plain = std::min(plain, RunMs(dumpPlain));
        compressed = std::min(compressed, RunMs(dumpCompressed));
        gpod = std::min(gpod, RunMs(gpodDump));
    }
    std::printf("whole processes, %d songs, output to /dev/null, best of %d runs, milliseconds (listings identical)\n",
                songs, kRuns);
    std::printf("  corvisk-dump FILE               %8.1f   gpod-dump / this %6.2f  (goal >= 5)\n", plain,
                gpod / plain);
    std::printf("  corvisk-dump --compressed FILE  %8.1f   gpod-dump / this %6.2f  (goal >= 4)\n", compressed,
                gpod / compressed);
    std::printf("  gpod-dump FILE                  %8.1f\n", gpod);
}

void TimeQueries(const fs::path &databases, int largest)
{
    TiPad ipad;
    ipad.LoadDatabaseFile(GpodDatabase(databases, std::min(largest, kSizes[std::size(kSizes) - 1])));
    for (const char *locale : {"", "en_US"}) {
        if (*locale)
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        std::size_t sizes[4] = {};
        const auto query = [&](std::size_t &size, auto get) {
            return Time([&] {
                       size = get().size();
                       return [] {};
                   })
                .bestMs;
        };
        const double albums = query(sizes[0], [&] { return ipad.GetAlbums(); });
        const double artists = query(sizes[1], [&] { return ipad.GetArtists(); });
        const double fileTypes = query(sizes[2], [&] { return ipad.GetFileTypes(); });
        const double names = query(sizes[3], [&] { return ipad.GetPlaylistNames(); });
        std::printf("queries on %d songs, locale %s, milliseconds\n", ipad.GetSongCount(),
                    QLocale().name().toUtf8().constData());
        std::printf("  GetAlbums        (%5zu)    %9.1f\n", sizes[0], albums);
        std::printf("  GetArtists       (%5zu)    %9.1f\n", sizes[1], artists);
        std::printf("  GetFileTypes     (%5zu)    %9.1f\n", sizes[2], fileTypes);
        std::printf("  GetPlaylistNames (%5zu)    %9.1f\n", sizes[3], names);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const fs::path databases = argc > 1 ? fs::path(argv[1]) : fs::path(BENCH_DATABASES);
    const int largest = argc > 2 ? std::atoi(argv[2]) : kSizes[std::size(kSizes) - 1];
    try {
        testsupport::TempFolder scratch;
        CompareLibrarySizes(databases, largest, scratch);
        CompareProcesses(databases, std::min(largest, kProcessSongs), scratch);
        TimeQueries(databases, largest);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_library: %s\n", error.what());
        return 1;
    }
    return 0;
}

// A current iPad's own library (MediaLibrary.sqlitedb with its -wal) from
// attach to "7" through the real connector and the simulated device library,
// each step timed by the connector's trace lines as they come; against the
// classic road for the same library kept as an iTunesCDB, in the same run.
//
//   bench_modern_library [songs = 50000]
//   bench_modern_library --make FILE ITEMS   writes such a library of ITEMS
//                                            items, with a master list of all
//   bench_modern_library --library FILE      attaches with FILE instead, and
//                                            gives the connector's peak memory

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchConnector.h"
#include "BenchSupport.h"
#include "support/DatabaseBuilder.h"
#include "support/MediaLibraryBuilder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 3;
constexpr int kPlaylists = 100;
constexpr int kPlaylistLength = 100;
const std::string kLibrary = "/iTunes_Control/iTunes/MediaLibrary.sqlitedb";
const std::string kCompressedDatabase = "/iTunes_Control/iTunes/iTunesCDB";

// The connector's trace lines, each with the time it came through the pipe.
class TraceReader {
public:
    struct Line {
        std::string text;
        Clock::time_point at;
        double cpuMs; // the connector's main thread's processor time by then
    };

    TraceReader()
    {
        if (::pipe2(fds_, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        thread_ = std::thread([this] { readLines(); });
    }
    ~TraceReader()
    {
        closeWriteEnd();
        thread_.join();
        ::close(fds_[0]);
    }

    int writeEnd() const { return fds_[1]; }
    // The process whose main thread's processor time each line notes.
    void watch(pid_t process) { process_ = process; }
    void closeWriteEnd()
    {
        if (fds_[1] >= 0)
            ::close(std::exchange(fds_[1], -1));
    }
    // The first line starting with prefix that came at or after since; the
    // last such line when last.
    Line find(const std::string &prefix, Clock::time_point since, bool last = false) const
    {
        const std::lock_guard lock(mutex_);
        const Line *found = nullptr;
        for (const Line &line : lines_)
            if (line.at >= since && line.text.starts_with(prefix)) {
                found = &line;
                if (!last)
                    break;
            }
        if (found == nullptr)
            throw std::runtime_error("no trace line " + prefix);
        return *found;
    }

private:
    // The first figure of /proc/<pid>/schedstat: nanoseconds on a processor.
    double cpuMilliseconds() const
    {
        double nanoseconds = 0;
        if (FILE *file = std::fopen(("/proc/" + std::to_string(process_.load()) + "/schedstat").c_str(), "r")) {
            if (std::fscanf(file, "%lf", &nanoseconds) != 1)
                nanoseconds = 0;
            std::fclose(file);
        }
        return nanoseconds / 1e6;
    }

    void readLines()
    {
        std::string pending;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) {
            const auto now = Clock::now();
            const double cpu = cpuMilliseconds();
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                const std::lock_guard lock(mutex_);
                lines_.push_back({pending.substr(0, end), now, cpu});
            }
        }
    }

    int fds_[2] = {-1, -1};
    std::atomic<pid_t> process_ = 0;
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    std::thread thread_;
};

std::string name(const char *kind, int number)
{
    return std::string(kind) + " " + std::to_string(number);
}

// Song i of the benchmark, the same in both forms.
testsupport::ModernItem makeItem(int i)
{
    testsupport::ModernItem item;
    // Spread over the 64-bit range and both signs, as on a device.
    item.pid = static_cast<std::int64_t>((static_cast<std::uint64_t>(i) + 1) * 0x9E3779B97F4A7C15u);
    item.title = name("Song title", i);
    const bool aac = i % 3 == 0;
    item.fileName = "F" + std::to_string(100000 + i) + (aac ? ".m4a" : ".mp3");
    item.kind = aac ? "AAC audio file" : "MPEG audio file";
    item.folder = "iTunes_Control/Music/F" + std::to_string(i % 50);
    item.artist = name("Artist", i / 50);
    item.album = name("Album", i / 10);
    item.genre = name("Genre", i % 25);
    item.composer = i % 4 == 0 ? name("Composer", i / 100) : "";
    item.comment = i % 10 == 0 ? "A comment" : "";
    return item;
}

std::vector<testsupport::ModernItem> makeItems(int count)
{
    std::vector<testsupport::ModernItem> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        items.push_back(makeItem(i));
    return items;
}

// A library far past the window's song limit, made an item at a time so that
// it never stands whole in memory; checkpointed whole.
void makeLargeLibrary(const fs::path &file, int count)
{
    testsupport::MediaLibraryBuilder library(file, testsupport::MemberForm::Rows);
    testsupport::ModernContainer master{.pid = 1, .name = "Library"};
    for (int i = 0; i < count; ++i) {
        const testsupport::ModernItem item = makeItem(i);
        library.add(item);
        master.items.push_back(item.pid);
    }
    library.add(master);
    library.setMasterContainer(1);
    library.checkpoint();
}

std::vector<testsupport::ModernContainer> makePlaylists(const std::vector<testsupport::ModernItem> &items)
{
    std::vector<testsupport::ModernContainer> playlists;
    for (int p = 0; p < kPlaylists; ++p) {
        testsupport::ModernContainer playlist{.pid = 1000 + p, .name = name("Playlist", p)};
        for (int k = 0; k < kPlaylistLength; ++k)
            playlist.items.push_back(items[static_cast<std::size_t>(p * 37 + k * 101) % items.size()].pid);
        playlists.push_back(std::move(playlist));
    }
    return playlists;
}

// Most songs checkpointed into the database, the latest tenth only in the
// -wal, as a device leaves its recent changes.
void writeModernLibrary(const fs::path &file, const std::vector<testsupport::ModernItem> &items)
{
    fs::create_directories(file.parent_path());
    testsupport::MediaLibraryBuilder library(file, testsupport::MemberForm::Rows);
    const std::size_t checkpointed = items.size() - items.size() / 10;
    testsupport::ModernContainer master{.pid = 1, .name = "Library"};
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i == checkpointed)
            library.checkpoint();
        library.add(items[i]);
        master.items.push_back(items[i].pid);
    }
    library.add(master);
    library.setMasterContainer(1);
    for (const auto &playlist : makePlaylists(items))
        library.add(playlist);
}

// The same library in the classic compressed form.
testsupport::Bytes classicLibrary(const std::vector<testsupport::ModernItem> &items)
{
    testsupport::LibrarySpec library;
    std::unordered_map<std::int64_t, std::int32_t> ids;
    for (const auto &item : items) {
        const auto id = static_cast<std::int32_t>(library.songs.size() + 1);
        ids.emplace(item.pid, id);
        const std::string location = ":" + *item.folder + ":" + item.fileName;
        auto utf16 = [](const std::string &text) { return std::u16string(text.begin(), text.end()); };
        library.songs.push_back({.id = id, .title = utf16(item.title), .location = utf16(location),
                                 .album = utf16(item.album), .artist = utf16(item.artist), .genre = utf16(item.genre),
                                 .fileType = utf16(item.kind), .comment = utf16(item.comment),
                                 .composer = utf16(item.composer)});
    }
    for (const auto &playlist : makePlaylists(items)) {
        testsupport::PlaylistSpec described{std::u16string(playlist.name.begin(), playlist.name.end()), {}};
        for (const std::int64_t pid : playlist.items)
            described.items.push_back(ids.at(pid));
        library.playlists.push_back(std::move(described));
    }
    return testsupport::compressedDatabase(library);
}

double milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double mebibytes(const fs::path &file)
{
    return fs::exists(file) ? static_cast<double>(fs::file_size(file)) / (1 << 20) : 0.0;
}

// Wall time of each step, and the processor time of the connector's main
// thread in it (the check runs on threads of its own).
struct Step {
    double wall = 0, cpu = 0;
};
struct Steps {
    Step copy, read, write;
    double toSix = 0, toSeven = 0;
    // The first attach of the connector, which no earlier read has left
    // memory to: what a user meets on plugging the iPad in.
    double firstToSeven = 0;
};

Step between(const TraceReader::Line &from, const TraceReader::Line &to)
{
    return {milliseconds(from.at, to.at), to.cpuMs - from.cpuMs};
}

// Attaches serial, waits for "6" and "7", and detaches it again.
Clock::time_point attach(BenchConnector &connector, const std::string &serial, Clock::time_point &six)
{
    const std::size_t before = connector.notices().size();
    connector.plugIn(serial);
    connector.waitForNotices(before + 2);
    const auto &notices = connector.notices();
    if (notices[before].code != "6" || notices[before + 1].code != "7")
        throw std::runtime_error(serial + ": not \"6\" and \"7\"");
    six = notices[before].at;
    const auto seven = notices[before + 1].at;
    connector.unplug(serial);
    connector.waitForNotices(before + 3);
    return seven;
}

// The best of kRounds attaches of serial, step by step.
Steps bestAttach(BenchConnector &connector, const TraceReader &trace, const std::string &serial)
{
    Steps best;
    best.toSeven = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        Clock::time_point six;
        const auto start = Clock::now();
        const auto seven = attach(connector, serial, six);
        if (round == 0)
            best.firstToSeven = milliseconds(start, seven);
        if (milliseconds(start, seven) < best.toSeven) {
            // The check runs beside the query and the write: one step.
            const auto copied = trace.find("m2", start, true);
            const auto queried = trace.find("m4", start);
            best = {between(trace.find("m1", start), copied), between(copied, queried),
                    between(queried, trace.find("m5", start)), milliseconds(start, six),
                    milliseconds(start, seven), best.firstToSeven};
        }
    }
    return best;
}

void printSteps(const Steps &best)
{
    std::printf("  step                    wall ms  (main thread on a processor ms)\n");
    std::printf("  attach to \"6\"         %7.1f\n", best.toSix);
    const std::pair<const char *, Step> steps[] = {{"copy (database, -wal)", best.copy},
                                                   {"check + query, write", best.read},
                                                   {"name icdba.ant", best.write}};
    for (const auto &[step, time] : steps)
        std::printf("  %-21s %7.1f  (%.1f)\n", step, time.wall, time.cpu);
}

// The library in file (and its -wal) on a simulated iPad.
void runOnLibrary(const fs::path &file)
{
    TraceReader trace;
    BenchConnector connector;
    const fs::path database = connector.deviceFile("modern", kLibrary);
    fs::create_directories(database.parent_path());
    fs::copy_file(file, database);
    if (fs::exists(file.string() + "-wal"))
        fs::copy_file(file.string() + "-wal", database.string() + "-wal");
    connector.start(trace.writeEnd());
    trace.closeWriteEnd();
    trace.watch(connector.pid());
    const Steps best = bestAttach(connector, trace, "modern");
    std::printf("%s: database %.1f MiB, -wal %.1f MiB; best of %d\n", file.c_str(), mebibytes(database),
                mebibytes(database.string() + "-wal"), kRounds);
    printSteps(best);
    std::printf("  attach to \"7\"         %7.1f  (goal <= 2000 ms)\n", best.toSeven);
    std::printf("  first attach to \"7\"   %7.1f  (a connector that read nothing before)\n", best.firstToSeven);
    std::printf("  connector's peak resident memory %.0f MiB (goal <= 1 GB)\n",
                benchsupport::PeakMebibytes(connector.pid()));
}

void runOnSongs(int songCount)
{
    if (songCount < kPlaylistLength)
        throw std::runtime_error("at least 100 songs");
    // Before the connector, so it ends after it: the connector holds the
    // pipe's other end until it stops.
    TraceReader trace;
    BenchConnector connector;
    const auto items = makeItems(songCount);
    writeModernLibrary(connector.deviceFile("modern", kLibrary), items);
    const fs::path snapshot = connector.deviceFile("classic", kCompressedDatabase);
    fs::create_directories(snapshot.parent_path());
    testsupport::writeFile(snapshot.string(), classicLibrary(items));
    connector.start(trace.writeEnd());
    trace.closeWriteEnd();
    trace.watch(connector.pid());

    const Steps best = bestAttach(connector, trace, "modern");
    double classic = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        Clock::time_point six;
        const auto start = Clock::now();
        classic = std::min(classic, milliseconds(start, attach(connector, "classic", six)));
    }

    const fs::path database = connector.deviceFile("modern", kLibrary);
    std::printf("modern library of %d songs (the latest tenth only in the -wal), %d playlists; best of %d\n",
                songCount, kPlaylists, kRounds);
    std::printf("  database %.1f MiB, -wal %.1f MiB\n", mebibytes(database), mebibytes(database.string() + "-wal"));
    printSteps(best);
    std::printf("  attach to \"7\"         %7.1f  (goal <= 150 ms)\n", best.toSeven);
    std::printf("  first attach to \"7\"   %7.1f  (a connector that read nothing before)\n", best.firstToSeven);
    std::printf("  classic road, the same library as iTunesCDB: attach to \"7\" %.1f ms; ratio %.1f\n", classic,
                best.toSeven / classic);
    std::printf("  connector's peak resident memory %.0f MiB\n", benchsupport::PeakMebibytes(connector.pid()));
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "--make" && argc == 4)
            makeLargeLibrary(argv[2], std::atoi(argv[3]));
        else if (mode == "--library" && argc == 3)
            runOnLibrary(argv[2]);
        else
            runOnSongs(argc > 1 ? std::atoi(argv[1]) : 50000);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_modern_library: %s\n", error.what());
        return 1;
    }
    return 0;
}

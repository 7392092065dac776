// Libraries built to cost time, memory or disk, each offered by a simulated
// iPad to the real connector: the time from attach to the connector's answer,
// the answer, and the connector's peak memory. A classic database that the
// connector only copies is then loaded by corvisk-dump, the window's loader
// in a process of its own, with its time and peak memory (GNU time measures
// it). Goal: every input within 2 s and 1 GB.
//
//   bench_hostile_libraries [LARGE.sqlitedb]   LARGE: a library made with
//                                              bench_modern_library --make,
//                                              offered as the last input

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchConnector.h"
#include "BenchSupport.h"
#include "support/DatabaseBuilder.h"
#include "support/MediaLibraryBuilder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kLibrary = "/iTunes_Control/iTunes/MediaLibrary.sqlitedb";
const std::string kCompressedDatabase = "/iTunes_Control/iTunes/iTunesCDB";
constexpr std::uintmax_t kGibibyte = std::uintmax_t{1} << 30;

// A file of size bytes that takes no room on disk.
void sparseFile(const fs::path &file, std::uintmax_t size)
{
    fs::create_directories(file.parent_path());
    std::ofstream{file};
    fs::resize_file(file, size);
}

// A current iPad's library of a few songs, each with a title of titleBytes.
void libraryWithLongTitles(const fs::path &file, int songs, std::size_t titleBytes)
{
    fs::create_directories(file.parent_path());
    testsupport::MediaLibraryBuilder library(file, testsupport::MemberForm::Rows);
    for (int i = 0; i < songs; ++i)
        library.add(testsupport::storedSong(i + 1, std::string(titleBytes, static_cast<char>('a' + i % 26)),
                                            "S" + std::to_string(i) + ".mp3", "iTunes_Control/Music/F00"));
    library.checkpoint();
}

// 500,000 songs whose titles of 740 characters compress to almost nothing.
testsupport::Bytes classicLibraryWithLongTitles()
{
    testsupport::LibrarySpec library;
    library.songs.reserve(500'000);
    for (std::int32_t id = 1; id <= 500'000; ++id)
        library.songs.push_back({.id = id,
                                 .title = std::u16string(739, u'x') + std::u16string(1, char16_t(u'0' + id % 10)),
                                 .location = u":iTunes_Control:Music:F00:S.mp3",
                                 .fileType = u"MPEG audio file"});
    return testsupport::compressedDatabase(library);
}

// corvisk-dump --compressed file as a whole process: its wall time in
// milliseconds and its peak memory in MiB. GNU time measures the memory: a
// child's own count would start from this process's, which it shared until
// it began.
std::pair<double, double> loadInAProcessOfItsOwn(const fs::path &file)
{
    const fs::path peakFile = file.parent_path() / "peak-kib";
    const auto start = Clock::now();
    const pid_t process = benchsupport::StartProgram(
        {"/usr/bin/time", "-f", "%M", "-o", peakFile.string(), CORVISK_DUMP, "--compressed", file.string()});
    int status = 0;
    if (::waitpid(process, &status, 0) != process)
        throw std::runtime_error("corvisk-dump did not end");
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The figure is the last line, after a word on a failed exit.
    std::ifstream peak(peakFile);
    std::string line, last;
    while (std::getline(peak, line))
        last = line;
    return {wall, std::stod(last) / 1024};
}

struct Input {
    std::string name;
    std::function<void(BenchConnector &, const std::string &serial)> layOut;
    const char *copyToLoad; // the copy that corvisk-dump then loads, or nullptr
};

void offer(const Input &input)
{
    BenchConnector connector;
    input.layOut(connector, "hostile");
    connector.start(-1);
    const auto start = Clock::now();
    connector.plugIn("hostile");
    connector.waitForNotices(2);
    const auto &answer = connector.notices()[1];
    const double wall = std::chrono::duration<double, std::milli>(answer.at - start).count();
    std::printf("%-52s \"%s\" after %7.1f ms, connector %4.0f MiB\n", input.name.c_str(), answer.code.c_str(), wall,
                benchsupport::PeakMebibytes(connector.pid()));
    if (input.copyToLoad != nullptr) {
        const auto [loadWall, loadPeak] = loadInAProcessOfItsOwn(connector.programFolder() / input.copyToLoad);
        std::printf("%-52s loaded in %7.1f ms, %4.0f MiB\n", "  then the window's loader (corvisk-dump)", loadWall,
                    loadPeak);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<Input> inputs = {
        {"compressed database, 500,000 songs, 740-unit titles",
         [](BenchConnector &connector, const std::string &serial) {
             const fs::path file = connector.deviceFile(serial, kCompressedDatabase);
             fs::create_directories(file.parent_path());
             testsupport::writeFile(file.string(), classicLibraryWithLongTitles());
         },
         "icdba.ant"},
        {"1 GiB sparse iTunesCDB",
         [](BenchConnector &connector, const std::string &serial) {
             sparseFile(connector.deviceFile(serial, kCompressedDatabase), kGibibyte);
         },
         nullptr},
        {"MediaLibrary with a 1 GiB sparse -wal",
         [](BenchConnector &connector, const std::string &serial) {
             const fs::path file = connector.deviceFile(serial, kLibrary);
             libraryWithLongTitles(file, 3, 10);
             sparseFile(file.string() + "-wal", kGibibyte);
         },
         nullptr},
        {"MediaLibrary with 120 titles of 8 MiB (past the cap)",
         [](BenchConnector &connector, const std::string &serial) {
             libraryWithLongTitles(connector.deviceFile(serial, kLibrary), 120, 8 << 20);
         },
         nullptr},
        {"MediaLibrary with 40 titles of 8 MiB (under the cap)",
         [](BenchConnector &connector, const std::string &serial) {
             libraryWithLongTitles(connector.deviceFile(serial, kLibrary), 40, 8 << 20);
         },
         "icdba.ant"},
    };
    if (argc > 1) {
        const fs::path large = argv[1];
        inputs.push_back({"MediaLibrary " + large.filename().string(),
                          [large](BenchConnector &connector, const std::string &serial) {
                              const fs::path file = connector.deviceFile(serial, kLibrary);
                              fs::create_directories(file.parent_path());
                              fs::copy_file(large, file);
                          },
                          "icdba.ant"});
    }
    try {
        for (const Input &input : inputs)
            offer(input);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_hostile_libraries: %s\n", error.what());
        return 1;
    }
    return 0;
}

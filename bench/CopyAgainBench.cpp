// A whole library copied with corvisk-copy into Artist/Album folders, then
// the same run again, as a person resumes or refreshes a copy: the second
// run must find every song there, ask the connector for none, and cost a
// small part of the first.
//
//   bench_copy_again [songs = 10000] [KiB per song = 4]
//
// Each figure is the best of its runs: the first run twice, into two empty
// folders; the second run and --list three times each.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "devicelib/sim/SimDeviceWriter.h"
#include "platform/LocalText.h"
#include "support/SimulatedIPad.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr double kGoal = 0.05; // the second run's share of the first
const std::string kSerial = "bench";

std::string SongBytes(std::size_t index, std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = static_cast<std::uint32_t>(index) * 2654435761u + 1;
    for (auto &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// One corvisk-copy run to its end with these options; its report lands in
// report.
void RunCopy(const fs::path &program, std::vector<std::string> options, const fs::path &report)
{
    const int fd = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write " + report.string());
    // Its progress, a line per song, would be timed with the copy.
    const int savedErrors = ::dup(STDERR_FILENO);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(quiet, STDERR_FILENO);
    try {
        options.insert(options.begin(), {(program / "corvisk-copy").string(), "--wait", "120"});
        benchsupport::RunProgram(options, fd);
    } catch (...) {
        ::dup2(savedErrors, STDERR_FILENO);
        throw;
    }
    ::dup2(savedErrors, STDERR_FILENO);
    for (const int open : {savedErrors, quiet, fd})
        ::close(open);
}

// How many lines of the report say the song was already there, of all.
std::pair<std::size_t, std::size_t> FoundThere(const fs::path &report)
{
    std::ifstream in(report);
    std::size_t there = 0, lines = 0;
    for (std::string line; std::getline(in, line); ++lines)
        there += line.ends_with("\tAlready There") ? 1 : 0;
    return {there, lines};
}

} // namespace

int main(int argc, char **argv)
{
    const int songs = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::size_t songBytes = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 4) * 1024;
    try {
        testsupport::TempFolder root;
        const fs::path program = root / "program";
        fs::create_directories(program / "devices");
        fs::create_directories(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all);
        ::setenv("CORVISK_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        for (const auto &[from, name] : {std::pair{COPY_PROGRAM, "corvisk-copy"}, {CONNECTOR_PROGRAM, "corvisklink"},
                                         {SIM_DEVICE_LIBRARY, "libcorviskdevice.so"}})
            fs::copy_file(from, program / name);

        testsupport::LibrarySpec library = benchsupport::MakeBenchLibrary(songs, 20);
        for (std::size_t i = 0; i < library.songs.size(); ++i) {
            // A location of its own for every song, so each has its own bytes.
            library.songs[i].location = platform::localToUtf16(":iPod_Control:Music:F" + std::to_string(i % 50) +
                                                                ":S" + std::to_string(i) + ".mp3");
            library.songs[i].details.FileSize = static_cast<std::uint32_t>(songBytes);
            library.songs[i].details.TrackNumber = static_cast<std::uint32_t>(i % 14 + 1);
        }
        const devicelib::SimDeviceWriter writer(program);
        if (!testsupport::writeLibrary(writer, kSerial, library, testsupport::DatabaseForm::Compressed,
                                       [&](std::size_t i) { return SongBytes(i, songBytes); }) ||
            !writer.plugIn(kSerial, testsupport::iPadSettings()))
            throw std::runtime_error("cannot make the simulated iPad");

        const auto copyInto = [&](const fs::path &destination) {
            return std::vector<std::string>{"--layout", "artist-album", destination.string()};
        };
        // Each first run copies into a folder of its own, all of it.
        int firstRuns = 0;
        const auto firstRun = [&] {
            ++firstRuns;
            RunCopy(program, copyInto(root / ("Music" + std::to_string(firstRuns))),
                    root / ("first" + std::to_string(firstRuns) + ".tsv"));
        };
        const double first = benchsupport::BestOf(2, firstRun) / 1000;
        for (int run = 1; run <= firstRuns; ++run) {
            const auto [there, lines] = FoundThere(root / ("first" + std::to_string(run) + ".tsv"));
            if (there != 0 || lines != library.songs.size())
                throw std::runtime_error("the first run did not copy every song");
        }
        const auto secondRun = [&] { RunCopy(program, copyInto(root / "Music1"), root / "second.tsv"); };
        const double second = benchsupport::BestOf(3, secondRun) / 1000;
        // What any run costs before it copies: the connector, the library.
        const double list =
            benchsupport::BestOf(3, [&] { RunCopy(program, {"--list"}, root / "list.tsv"); }) / 1000;
        const auto [there, lines] = FoundThere(root / "second.tsv");
        if (lines != library.songs.size())
            throw std::runtime_error("the second run did not report every song");

        const double share = second / first;
        std::printf("%d songs of %zu KiB into Artist/Album folders with corvisk-copy:\n", songs, songBytes / 1024);
        std::printf("  first run  %8.2f s (every song copied; best of 2)\n", first);
        std::printf("  second run %8.2f s (%zu of %zu already there, none asked for; best of 3)\n", second, there,
                    lines);
        std::printf("  (--list    %8.2f s: the connector started and the library read; best of 3)\n", list);
        std::printf("  second / first = %.1f %% (goal: at most %.0f %%) %s\n", share * 100, kGoal * 100,
                    share <= kGoal && there == lines ? "met" : "NOT MET");
        return share <= kGoal && there == lines ? 0 : 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_copy_again: %s\n", error.what());
        return 2;
    }
}

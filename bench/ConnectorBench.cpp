// Song copies through the real connector and the simulated device library,
// against cp of the same files in the same run: one large song for
// throughput, many small ones for the cost of each request's round trip.
//
//   bench_connector [large MiB = 256] [small songs = 1000] [small KiB = 100]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchConnector.h"
#include "BenchSupport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 3; // best of, alternating, so both sides meet a warm cache alike
const std::string kSerial = "bench";

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Fills the file with a pseudo-random sequence set by seed alone. The top byte of the state is
// used because the low bits of such a generator repeat after short periods.
void writeFile(const fs::path &file, std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::uint32_t state = seed;
    for (auto &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Empties the folder but keeps it, since cp -t and the next copies need it to exist. Plain remove
// is enough for the flat files written here.
void clearOut(const fs::path &out)
{
    for (const auto &entry : fs::directory_iterator(out))
        fs::remove(entry.path());
}

} // namespace

int main(int argc, char **argv)
{
    const std::size_t largeMiB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const std::size_t smallCount = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000;
    const std::size_t smallKiB = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 100;
    // The connector object lives inside the try block, so a failure runs its destructor, and so
    // stops the child, before the message is printed.
    try {
        BenchConnector bench;
        // Beside the program folder under the same temporary root, so it goes away with it.
        const fs::path out = bench.programFolder().parent_path() / "out";
        fs::create_directories(out);
        const std::string large = "/iTunes_Control/Music/F00/large.m4a";
        // The shift turns MiB into bytes: 256 << 20 is 268,435,456. Seed 1 is kept for this file,
        // and the small ones count from 2, so their contents differ.
        writeFile(bench.deviceFile(kSerial, large), largeMiB << 20, 1);
        std::vector<std::string> small;
        // One cp process takes all the small files, so its start-up cost is counted once and not
        // per song. With -t the target comes first and the sources can be appended.
        std::vector<std::string> cpSmall = {"cp", "-t", out.string()};
        for (std::size_t i = 0; i < smallCount; ++i) {
            small.push_back("/iTunes_Control/Music/F01/song" + std::to_string(i) + ".mp3");
            writeFile(bench.deviceFile(kSerial, small.back()), smallKiB << 10, static_cast<unsigned>(i + 2));
            cpSmall.push_back(bench.deviceFile(kSerial, small.back()).string());
        }
        bench.start(-1);
        bench.plugIn(kSerial);
        // Both notices of the attach must be in before the first copy, which accepts exactly one
        // new notice as its reply.
        bench.waitForNotices(2); // "6" and "1"

        // Start values in seconds that the first round's times replace through std::min.
        double cpLarge = 1e9, linkLarge = 1e9, cpMany = 1e9, linkMany = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            auto start = Clock::now();
            benchsupport::RunProgram({"cp", bench.deviceFile(kSerial, large).string(), (out / "large.m4a").string()});
            cpLarge = std::min(cpLarge, secondsSince(start));
            // Clearing comes after the time is taken, so deletion is not measured and each copy
            // creates its files anew.
            clearOut(out);

            start = Clock::now();
            bench.copy(large, out / "large.m4a");
            linkLarge = std::min(linkLarge, secondsSince(start));
            clearOut(out);

            start = Clock::now();
            benchsupport::RunProgram(cpSmall);
            cpMany = std::min(cpMany, secondsSince(start));
            clearOut(out);

            start = Clock::now();
            for (std::size_t i = 0; i < small.size(); ++i)
                bench.copy(small[i], out / ("song" + std::to_string(i) + ".mp3"));
            linkMany = std::min(linkMany, secondsSince(start));
            clearOut(out);
        }

        const double mib = static_cast<double>(largeMiB);
        std::printf("connector copy, best of %d rounds, simulated device on local disk\n", kRounds);
        // The ratio of times equals the ratio of speeds: 0.10 s for cp against 0.125 s for the
        // connector gives 0.80.
        std::printf("  one song of %zu MiB:  cp %.0f MiB/s, connector %.0f MiB/s, ratio %.2f (goal >= 0.8)\n",
                    largeMiB, mib / cpLarge, mib / linkLarge, cpLarge / linkLarge);
        // The extra time is spread over the songs: 2.5 s against 0.5 s for 1000 songs makes 2 ms
        // each.
        std::printf("  %zu songs of %zu KiB: cp %.3f s, connector %.3f s, per-song overhead %.3f ms (goal < 3 ms)\n",
                    smallCount, smallKiB, cpMany, linkMany,
                    1000.0 * (linkMany - cpMany) / static_cast<double>(smallCount));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_connector: %s\n", error.what());
        return 1;
    }
    return 0;
}

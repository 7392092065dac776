// Song copies through the real connector and the simulated device library,
// against cp of the same files in the same run: one large song for
// throughput, many small ones for the cost of each request's round trip.
//
//   bench_connector [large MiB = 256] [small songs = 1000] [small KiB = 100]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SimDeviceWriter.h"
#include "channel/Channel.h"
#include "platform/WindowMessages.h"
#include "support/TempFolder.h"

extern char **environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 3; // best of, alternating, so both sides meet a warm cache alike

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

pid_t spawn(const std::vector<std::string> &arguments, const char *output)
{
    std::vector<char *> argv;
    for (const auto &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY, 0);
    pid_t pid = -1;
    const int result = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    return pid;
}

void run(const std::vector<std::string> &arguments)
{
    int status = 0;
    ::waitpid(spawn(arguments, "/dev/null"), &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " failed");
}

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

// Serves our stand-in main window until done() holds.
void pumpUntil(const std::function<bool()> &done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (Clock::now() > deadline)
            throw std::runtime_error("the connector does not answer");
        platform::pumpMessages();
        ::usleep(1000);
    }
}

class Bench {
public:
    Bench()
    {
        program_ = root_.path() / "program";
        out_ = root_.path() / "out";
        fs::create_directories(program_ / "devices");
        fs::create_directories(out_);
        fs::copy_file(CONNECTOR_PROGRAM, program_ / "corvisklink");
        fs::copy_file(SIM_DEVICE_LIBRARY, program_ / "libcorviskdevice.so");
        ::setenv("CORVISK_RUNTIME_DIR", (root_.path() / "runtime").c_str(), 1);
    }
    ~Bench()
    {
        if (connector_ > 0) {
            for (int i = 0; i < 1000 && findConnector() != 0; ++i)
                platform::sendMessage(findConnector(), channel::kDestroyMessage, channel::kStopWParam,
                                      channel::kStopLParam);
            ::waitpid(connector_, nullptr, 0);
        }
    }

    fs::path deviceFile(const std::string &devicePath) const { return program_ / "devices/bench/root" / devicePath.substr(1); }
    const fs::path &out() const { return out_; }

    void start()
    {
        mainWindow_ = platform::registerWindow(channel::kMainWindowClass, channel::kMainWindowTitle,
                                               [this](auto, std::uint32_t message, auto, std::intptr_t) {
                                                   replies_ += message == platform::WM_COPYDATA;
                                                   return std::intptr_t{0};
                                               });
        connector_ = spawn({(program_ / "corvisklink").string()}, "/dev/null");
        pumpUntil([&] { return findConnector() != 0; });
        devicelib::SimDeviceSettings iPad;
        iPad.model = "iPad8,1";
        devicelib::SimDeviceWriter(program_).plugIn("bench", iPad);
        pumpUntil([&] { return replies_ >= 2; }); // "6" and "1"
    }

    // One song through the connector, as the main window asks for it.
    void copy(const std::string &devicePath, const fs::path &local)
    {
        const int before = replies_;
        if (platform::sendCopyData(findConnector(), mainWindow_, channel::kDwData,
                                   channel::copyRequestBytes(devicePath, local.string())) != 0 ||
            replies_ != before + 1)
            throw std::runtime_error("no reply for " + devicePath);
    }

private:
    static platform::WindowHandle findConnector()
    {
        return platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle);
    }

    testsupport::TempFolder root_; // removed with everything in it
    fs::path program_, out_;
    platform::WindowHandle mainWindow_ = 0;
    pid_t connector_ = -1;
    int replies_ = 0;
};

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
    try {
        Bench bench;
        const std::string large = "/iTunes_Control/Music/F00/large.m4a";
        writeFile(bench.deviceFile(large), largeMiB << 20, 1);
        std::vector<std::string> small;
        std::vector<std::string> cpSmall = {"cp", "-t", bench.out().string()};
        for (std::size_t i = 0; i < smallCount; ++i) {
            small.push_back("/iTunes_Control/Music/F01/song" + std::to_string(i) + ".mp3");
            writeFile(bench.deviceFile(small.back()), smallKiB << 10, static_cast<unsigned>(i + 2));
            cpSmall.push_back(bench.deviceFile(small.back()).string());
        }
        bench.start();

        double cpLarge = 1e9, linkLarge = 1e9, cpMany = 1e9, linkMany = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            auto start = Clock::now();
            run({"cp", bench.deviceFile(large).string(), (bench.out() / "large.m4a").string()});
            cpLarge = std::min(cpLarge, secondsSince(start));
            clearOut(bench.out());

            start = Clock::now();
            bench.copy(large, bench.out() / "large.m4a");
            linkLarge = std::min(linkLarge, secondsSince(start));
            clearOut(bench.out());

            start = Clock::now();
            run(cpSmall);
            cpMany = std::min(cpMany, secondsSince(start));
            clearOut(bench.out());

            start = Clock::now();
            for (std::size_t i = 0; i < small.size(); ++i)
                bench.copy(small[i], bench.out() / ("song" + std::to_string(i) + ".mp3"));
            linkMany = std::min(linkMany, secondsSince(start));
            clearOut(bench.out());
        }

        const double mib = static_cast<double>(largeMiB);
        std::printf("connector copy, best of %d rounds, simulated device on local disk\n", kRounds);
        std::printf("  one song of %zu MiB:  cp %.0f MiB/s, connector %.0f MiB/s, ratio %.2f (goal >= 0.8)\n",
                    largeMiB, mib / cpLarge, mib / linkLarge, cpLarge / linkLarge);
        std::printf("  %zu songs of %zu KiB: cp %.3f s, connector %.3f s, per-song overhead %.3f ms (goal < 3 ms)\n",
                    smallCount, smallKiB, cpMany, linkMany,
                    1000.0 * (linkMany - cpMany) / static_cast<double>(smallCount));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_connector: %s\n", error.what());
        return 1;
    }
    return 0;
}

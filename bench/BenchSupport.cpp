/*
 * Times work, generates repeatable music libraries and runs other programs for the benchmarks. The
 * library comes from one seeded random sequence, so its content depends on the order of the draws
 * as well as on the arguments. RunProgram builds on StartProgram and adds the wait and the check
 * of the exit status, while callers of StartProgram reap the child themselves.
 */
#include "BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

extern char **environ;

using namespace testsupport;

namespace benchsupport {

double BestOf(int runs, const std::function<void()> &work)
{
    // Larger than a real timing, so the first run replaces it; with runs at 0 it is returned as it
    // stands.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

namespace {

std::u16string Ascii(const std::string &text)
{
    // Widens byte by byte, which is right only for ASCII; accented text has to come from u""
    // literals.
    return std::u16string(text.begin(), text.end());
}

// Names of realistic length, some with accents, CJK or emoji; the same
// number always gives the same name.
std::u16string Name(const char *kind, int number)
{
    static const std::u16string flavours[] = {u"", u" (Remastered)", u" — Live in München", u" 東京の夜",
                                              u" feat. Beyoncé", u" 😀", u" and the Orchestra", u""};
    // The number picks the ending by its remainder modulo 8: "Album" with 9 takes entry 1 and
    // gives "Album 9 (Remastered)".
    return Ascii(std::string(kind) + " " + std::to_string(number)) + flavours[number % std::size(flavours)];
}

} // namespace

LibrarySpec MakeBenchLibrary(int songs, int playlists)
{
    // The seed is fixed, and each draw moves the sequence on. Adding, removing or reordering a
    // draw below changes the songs and playlists that follow it.
    std::mt19937 random(2024);
    static const std::u16string fileTypes[] = {u"MPEG audio file", u"AAC audio file", u"Apple Lossless audio file",
                                               u"Purchased AAC audio file", u"WAV audio file"};
    static const std::u16string genres[] = {u"Rock", u"Pop", u"Jazz", u"Classical", u"Hip-Hop", u"Electronic",
                                            u"Folk", u"Soundtrack", u"Country", u"Metal", u"Blues", u"Reggae"};
    LibrarySpec library;
    library.songs.reserve(songs);
    for (int i = 0; i < songs; ++i) {
        SongSpec song;
        song.id = 1000 + i;
        song.title = Name("Song title number", i);
        song.location = Ascii(":iPod_Control:Music:F" + std::to_string(i % 50) + ":" + std::to_string(random() % 100000)
                              + ".mp3");
        // Artist and composer derive from the album number, so songs of one album agree on them:
        // album 7000 gives artist 1000 and, where one is set, composer 0.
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
    for (int p = 0; p < playlists; ++p) {
        PlaylistSpec playlist{Name("Playlist", p), {}};
        // Gives 50 to 5049 entries. Songs may repeat within a playlist, and songs must be above 0
        // here because it is the divisor for picking an id.
        const int size = 50 + static_cast<int>(random() % 5000);
        for (int j = 0; j < size; ++j)
            playlist.items.push_back(1000 + static_cast<int>(random() % songs));
        library.playlists.push_back(std::move(playlist));
    }
    return library;
}


pid_t StartProgram(const std::vector<std::string> &arguments, int outputFd)
{
    // These pointers borrow the strings in arguments, which outlive the spawn call. The list needs
    // a null pointer at its end.
    std::vector<char *> argv;
    for (const auto &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (outputFd < 0)
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else
        ::posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so result is tested and not errno.
    const int result = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    return pid;
}

void RunProgram(const std::vector<std::string> &arguments, int outputFd)
{
    int status = 0;
    ::waitpid(StartProgram(arguments, outputFd), &status, 0);
    // A program ended by a signal counts as failed too, since WIFEXITED is then false.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " failed");
}

double PeakMebibytes(pid_t process)
{
    // Stays 0 when the status file cannot be opened or has no VmHWM line, so a process must be
    // measured before it is reaped.
    double kibibytes = 0;
    if (FILE *file = std::fopen(("/proc/" + std::to_string(process) + "/status").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, file))
            if (std::sscanf(line, "VmHWM: %lf", &kibibytes) == 1)
                break;
        std::fclose(file);
    }
    return kibibytes / 1024;
}

} // namespace benchsupport

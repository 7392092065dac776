// corvisk-dump: prints a copy of a device's music database as text.
//   corvisk-dump FILE               a plain database
//   corvisk-dump --compressed FILE  a compressed database
//   --details                       also the song details (either form)
//   corvisk-dump --help | --version
// The library goes to stdout (see LibraryDump.h); an error is one line on
// stderr and a non-zero exit status.
#include "LibraryDump.h"
#include "Version.h"

#include <filesystem>
#include <iostream>
#include <string_view>

namespace {

// The columns named here repeat the order in WriteLibraryDump and AppendDetails, so a change there
// needs one here. Backslashes are doubled for the compiler: four in the source print as two.
constexpr char kUsage[] =
    "Usage: corvisk-dump FILE               print a plain music database (idba.ant)\n"
    "       corvisk-dump --compressed FILE  print a compressed one (icdba.ant)\n"
    "       corvisk-dump --details [--compressed] FILE\n"
    "                                       print the song details too\n"
    "\n"
    "Output: one line per song in library order (id, title, location, album, artist,\n"
    "genre, file type, comment, EQ setting, composer, grouping), then one line per\n"
    "playlist (\"PL\", its name, its song ids joined by commas); fields separated by\n"
    "tabs, UTF-8, with a backslash, tab, newline and carriage return written as \\\\,\n"
    "\\t, \\n and \\r, and any other control character as \\x and two hex digits.\n"
    "\n"
    "With --details each song line goes on with album artist, compilation (0 or 1),\n"
    "track number, track count, disc number, disc count, year, duration (ms), file\n"
    "size (bytes), bit rate (kbit/s), date added (UTC, 2014-05-13T16:53:20Z; empty\n"
    "when unknown), rating (stars x 20) and play count; 0 is unknown.\n"
    "\n"
    "Other options:\n"
    "  --help      print this text\n"
    "  --version   print the version\n"
    "\n"
    "Songs left out to keep the memory a library may take are counted on stderr.\n"
    "\n"
    "Exit status: 0 printed, 1 the file missing, empty or not loaded, or the output\n"
    "not written, 2 usage error.\n";

// Returns the exit status, so that a caller can report and leave main in one statement.
int Fail(const std::string &message)
{
    std::cerr << "corvisk-dump: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Counts only as the sole argument. Together with others, "--help" ends the option loop below
    // and leads to the usage error.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "corvisk-dump " << kVersion << '\n';
        return 0;
    }
    bool compressed = false, details = false;
    int firstFile = 1;
    // Takes each option once, in either order, and stops at the first argument that is neither. A
    // repeated "--details" therefore stops it as well and is turned down by the check below.
    for (; firstFile < argc; ++firstFile) {
        const std::string_view option = argv[firstFile];
        if (option == "--compressed" && !compressed)
            compressed = true;
        else if (option == "--details" && !details)
            details = true;
        else
            break;
    }
    // Exactly one argument must be left. With "--details" alone, firstFile is 2 and argc - 1 is 1,
    // so the first test already decides and argv isn't read past its last argument. A file whose
    // name starts with "--" has to be given with a path, such as "./--name".
    if (firstFile != argc - 1 || std::string_view(argv[firstFile]).starts_with("--")) {
        std::cerr << "usage: corvisk-dump [--details] [--compressed] FILE (--help for more)\n";
        return 2;
    }
    const std::filesystem::path file = argv[argc - 1];

    TiPad ipad;
    try {
        const bool loaded = compressed ? ipad.LoadCompressedDatabaseFile(file) : ipad.LoadDatabaseFile(file);
        if (!loaded) {
            // A false result covers both a missing and an empty file; exists only picks the
            // wording. Given an error code it doesn't throw, and a check that fails counts as no
            // such file.
            std::error_code ignored;
            return Fail(file.string() + (std::filesystem::exists(file, ignored) ? ": empty file" : ": no such file"));
        }
    } catch (const TDecompressionError &error) {
        // This handler stands before the general one so that its own wording is used.
        return Fail(file.string() + ": the compressed database does not inflate (" + error.what() + ")");
    } catch (const std::exception &error) {
        return Fail(error.what());
    }

    // Said, not failed: the songs that were kept are all there.
    if (ipad.GetSongsLeftOut() != 0)
        std::cerr << "corvisk-dump: " << file.string() << ": " << SongsLeftOutNote(ipad.GetSongsLeftOut()) << '\n';
    // The dump goes out through std::cout alone, so it needn't keep in step with C's stdout.
    std::ios::sync_with_stdio(false);
    WriteLibraryDump(ipad, std::cout, details);
    // Flushed before the test, because a full disk may show only when the buffered bytes are
    // written.
    std::cout.flush();
    if (!std::cout)
        return Fail("cannot write the output");
    return 0;
}

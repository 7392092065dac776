// corvisk-dump: prints a copy of a device's music database as text.
//   corvisk-dump FILE               a plain database
//   corvisk-dump --compressed FILE  a compressed database
// The library goes to stdout (see LibraryDump.h); an error is one line on
// stderr and a non-zero exit status.
#include "LibraryDump.h"

#include <filesystem>
#include <iostream>
#include <string_view>

namespace {

int Fail(const std::string &message)
{
    std::cerr << "corvisk-dump: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const bool plain = argc == 2 && !std::string_view(argv[1]).starts_with("--");
    const bool compressed = argc == 3 && std::string_view(argv[1]) == "--compressed";
    if (!plain && !compressed) {
        std::cerr << "usage: corvisk-dump [--compressed] FILE\n";
        return 2;
    }
    const std::filesystem::path file = argv[argc - 1];

    TiPad ipad;
    try {
        const bool loaded = compressed ? ipad.LoadCompressedDatabaseFile(file) : ipad.LoadDatabaseFile(file);
        if (!loaded) {
            std::error_code ignored;
            return Fail(file.string() + (std::filesystem::exists(file, ignored) ? ": empty file" : ": no such file"));
        }
    } catch (const TDecompressionError &error) {
        return Fail(file.string() + ": the compressed database does not inflate (" + error.what() + ")");
    } catch (const std::exception &error) {
        return Fail(error.what());
    }

    std::ios::sync_with_stdio(false);
    WriteLibraryDump(ipad, std::cout);
    std::cout.flush();
    if (!std::cout)
        return Fail("cannot write the output");
    return 0;
}

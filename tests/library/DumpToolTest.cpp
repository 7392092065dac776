#include "support/DatabaseBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace testsupport;

namespace {

struct DumpRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadText(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DumpTool : public testing::Test {
protected:
    DumpRun Dump(const std::string &arguments)
    {
        const auto out = folder.path() / "out";
        const auto err = folder.path() / "err";
        const std::string command =
            std::string(CORVISK_DUMP) + " " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(out), ReadText(err)};
    }
    std::string Write(const std::string &name, const Bytes &bytes)
    {
        const auto file = folder.path() / name;
        writeFile(file.string(), bytes);
        return "'" + file.string() + "'";
    }

    TempFolder folder;
};

const LibrarySpec kLibrary{
    {{7, u"Tab\there", u":iPod_Control:Music:F00:A.mp3", u"Älbum", u"Back\\slash", u"Line\nbreak", u"MPEG audio file",
      u"CR\r", u"EQ\x7f", u"\x1b[2JComposer", u"Grouping"},
     {-3, u"☃\x1b Snow", u":x.m4a"}},
    {{u"Mix\t1", {-3, 7}}, {u"Empty", {}}}};

const char *const kExpected = "7\tTab\\there\t:iPod_Control:Music:F00:A.mp3\tÄlbum\tBack\\\\slash\tLine\\nbreak\t"
                              "MPEG audio file\tCR\\r\tEQ\\x7f\t\\x1b[2JComposer\tGrouping\n"
                              "-3\t☃\\x1b Snow\t:x.m4a\t\t\t\t\t\t\t\t\n"
                              "PL\tMix\\t1\t-3,7\n"
                              "PL\tEmpty\t\n";

TEST_F(DumpTool, PrintsBothFormsAlike)
{
    const DumpRun plain = Dump(Write("plain", plainDatabase(kLibrary)));
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, kExpected);
    EXPECT_EQ(plain.err, "");

    const DumpRun compressed = Dump("--compressed " + Write("compressed", compressedDatabase(kLibrary)));
    EXPECT_EQ(compressed.status, 0);
    EXPECT_EQ(compressed.out, kExpected);
}

TEST_F(DumpTool, ErrorsAreOneLineOnStderr)
{
    const std::string notCompressed = Write("plain", plainDatabase(kLibrary));
    const std::string empty = Write("empty", {});
    const std::string missing = "'" + (folder.path() / "missing").string() + "'";
    for (const std::string &arguments : {"--compressed " + notCompressed, empty, missing, std::string("--bogus x"),
                                         std::string()}) {
        SCOPED_TRACE(arguments);
        const DumpRun run = Dump(arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, "");
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

} // namespace

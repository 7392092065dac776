/*
 * Runs the dump program as a separate process and compares its exit status, standard output and
 * standard error with exact texts. The fixture writes a database into a temporary folder, passes
 * its quoted path through the shell and reads the two redirected streams back. The cases cover the
 * plain and compressed forms, the optional detail columns and wrong calls.
 */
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

// Binary mode keeps line ends as written. A file that cannot be opened gives an empty string.
std::string ReadText(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DumpTool : public testing::Test {
protected:
    // arguments goes to the shell as it is, so paths in it must already be quoted. Every run
    // overwrites the same two output files, which is why their texts are read before returning.
    DumpRun Dump(const std::string &arguments)
    {
        const auto out = folder.path() / "out";
        const auto err = folder.path() / "err";
        const std::string command =
            std::string(CORVISK_DUMP) + " " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        // std::system returns a wait status, not an exit code; -1 stands for a shell that did not
        // exit normally.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(out), ReadText(err)};
    }
    // Returns the path in single quotes, ready to be joined into the arguments of Dump.
    std::string Write(const std::string &name, const Bytes &bytes)
    {
        const auto file = folder.path() / name;
        writeFile(file.string(), bytes);
        return "'" + file.string() + "'";
    }

    TempFolder folder;
};

// The texts hold the characters that would break a line-based dump: tab, newline, carriage return,
// backslash, delete and escape. The negative id must come out with its sign.
const LibrarySpec kLibrary{
    {{7, u"Tab\there", u":iPod_Control:Music:F00:A.mp3", u"Älbum", u"Back\\slash", u"Line\nbreak", u"MPEG audio file",
      u"CR\r", u"EQ\x7f", u"\x1b[2JComposer", u"Grouping"},
     {-3, u"☃\x1b Snow", u":x.m4a"}},
    {{u"Mix\t1", {-3, 7}}, {u"Empty", {}}}};

// A song line is the id and ten texts, and absent texts keep their tabs so columns do not move.
// Control characters are escaped, as \t or \x1b, while other Unicode text stays UTF-8. A playlist
// line ends in its song ids joined by commas, or in a bare tab when it has none.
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

// The details follow the eleven texts only when asked for, the date added at
// the ends of the record's 1904 clock included; unknown dates stay empty.
TEST_F(DumpTool, DetailsAreFurtherColumnsOnlyWithTheOption)
{
    // The date counts seconds from the start of 1904: 0xFFFFFFFF gives 2040-02-06T06:28:15Z and 1
    // gives one second past midnight. The third song leaves it at 0, which prints as an empty
    // column, whereas other unset numbers print as 0.
    const LibrarySpec library{
        {{.id = 1,
          .title = u"Every detail",
          .albumArtist = u"Älbum\tArtist",
          .details = {.FileSize = 7'340'032, .DurationMs = 245'123, .TrackNumber = 3, .TrackCount = 12,
                      .DiscNumber = 2, .DiscCount = 3, .Year = 1999, .BitRate = 320, .PlayCount = 17,
                      .DateAdded = 0xFFFFFFFFu, .Rating = 80, .Compilation = true}},
         {.id = 2, .title = u"First second", .details = {.DateAdded = 1}},
         {.id = 3, .title = u"Nothing known"}},
        {}};
    const std::string plain = Write("plain", plainDatabase(library));
    const std::string compressed = Write("compressed", compressedDatabase(library));
    const char *const texts = "1\tEvery detail\t\t\t\t\t\t\t\t\t\n"
                              "2\tFirst second\t\t\t\t\t\t\t\t\t\n"
                              "3\tNothing known\t\t\t\t\t\t\t\t\t\n";
    // The columns do not follow the order of the initializer above: duration precedes file size,
    // and the play count comes last.
    const char *const details =
        "1\tEvery detail\t\t\t\t\t\t\t\t\t\tÄlbum\\tArtist\t1\t3\t12\t2\t3\t1999\t245123\t7340032\t320\t"
        "2040-02-06T06:28:15Z\t80\t17\n"
        "2\tFirst second\t\t\t\t\t\t\t\t\t\t\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1904-01-01T00:00:01Z\t0\t0\n"
        "3\tNothing known\t\t\t\t\t\t\t\t\t\t\t0\t0\t0\t0\t0\t0\t0\t0\t0\t\t0\t0\n";
    // The two options are given in both orders, which must make no difference.
    struct Case {
        std::string arguments;
        const char *expected;
    } const cases[] = {
        {plain, texts},
        {"--compressed " + compressed, texts},
        {"--details " + plain, details},
        {"--details --compressed " + compressed, details},
        {"--compressed --details " + compressed, details},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.arguments);
        const DumpRun run = Dump(test.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, test.expected);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(DumpTool, ErrorsAreOneLineOnStderr)
{
    const std::string notCompressed = Write("plain", plainDatabase(kLibrary));
    const std::string empty = Write("empty", {});
    const std::string missing = "'" + (folder.path() / "missing").string() + "'";
    // The explicit std::string elements give the braced list one element type, which the loop
    // needs to deduce it. The calls cover unreadable input, an unknown option, a missing file
    // name, a repeated option and an option after the file.
    for (const std::string &arguments : {"--compressed " + notCompressed, empty, missing, std::string("--bogus x"),
                                         std::string(), std::string("--details"), "--details --details " + notCompressed,
                                         notCompressed + " --details"}) {
        SCOPED_TRACE(arguments);
        const DumpRun run = Dump(arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, "");
        // Must precede the next check: for an empty text size() - 1 wraps round to npos, the very
        // value find() returns, and the comparison would pass.
        ASSERT_FALSE(run.err.empty());
        // The first newline has to be the last character, which rules out a second line as well as
        // an unterminated one.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

} // namespace

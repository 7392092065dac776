/*
 * Checks the pieces of an update request: file digests, the list of programs and libraries in a
 * folder, the query that carries the list, its scrambling and the addresses. They build on one
 * another, as each list entry holds a file's name and digest and the query holds the whole list.
 * Fixed values pin the digest function down, and the list tests then use it to work out what they
 * expect.
 */
#include "core/UpdateCheck.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace {

using core::UpdateCheckKind;

constexpr char kEmptyDigest[] = "d41d8cd98f00b204e9800998ecf8427e";
constexpr char kAbcDigest[] = "900150983cd24fb0d6963f7d28e17f72";

void WriteFile(const std::filesystem::path &file, const std::string &content)
{
    // The temporary stream closes at the end of the statement, so the content can be read back at
    // once. A new file gets no permission to run, which the list tests depend on.
    std::ofstream(file, std::ios::binary) << content;
}

TEST(FileDigestHex, DigestsContentsAndFallsBackToEmptyInput)
{
    testsupport::TempFolder folder;
    WriteFile(folder / "abc.dll", "abc");
    WriteFile(folder / "empty.dll", "");
    std::filesystem::create_directory(folder / "folder.dll");

    EXPECT_EQ(core::FileDigestHex(folder / "abc.dll"), kAbcDigest);
    EXPECT_EQ(core::FileDigestHex(folder / "empty.dll"), kEmptyDigest);
    // A missing file and a folder give the digest of empty input, so a digest alone doesn't tell
    // these from an empty file.
    EXPECT_EQ(core::FileDigestHex(folder / "missing.dll"), kEmptyDigest);
    EXPECT_EQ(core::FileDigestHex(folder / "folder.dll"), kEmptyDigest);
}

TEST(FileDigestHex, LargeFileIsDigestedWhole)
{
    testsupport::TempFolder folder;
    // Both files share their first 200 KiB and differ only in the last byte, so a digest that
    // stopped early would come out equal.
    WriteFile(folder / "big.exe", std::string(200 * 1024, 'x') + "abc");
    WriteFile(folder / "other.exe", std::string(200 * 1024, 'x') + "abd");
    EXPECT_NE(core::FileDigestHex(folder / "big.exe"), core::FileDigestHex(folder / "other.exe"));
}

TEST(UpdateQueryText, ProgramAndSettingsFileFolder)
{
    testsupport::TempFolder folder;
    WriteFile(folder / "corvisk", "program");
    WriteFile(folder / "ipdesp.dll", "[Update]\n");
    // An entry is the name, a star, the digest and a closing question mark.
    const std::string settings = "ipdesp.dll*" + core::FileDigestHex(folder / "ipdesp.dll") + "?";

    // A file that may not be run is no program: only the settings file is listed.
    EXPECT_EQ(core::UpdateQueryText(UpdateCheckKind::Automatic, folder.path(), "en"),
              "a1=a&a2=t&a3=9&a4=" + settings + "&a8=en");

    // Listed for its extension, although this file may not be run either.
    WriteFile(folder / "corvisk.exe", "program");
    const std::string program = "corvisk.exe*" + core::FileDigestHex(folder / "corvisk.exe") + "?";
    const std::string query = core::UpdateQueryText(UpdateCheckKind::Automatic, folder.path(), "en");
    // A folder's entries come in no fixed order, so both orders are right.
    EXPECT_TRUE(query == "a1=a&a2=t&a3=9&a4=" + program + settings + "&a8=en" ||
                query == "a1=a&a2=t&a3=9&a4=" + settings + program + "&a8=en")
        << query;
}

TEST(UpdateQueryText, OnlyExactLowerCaseExtensionsAreListed)
{
    testsupport::TempFolder folder;
    // None of these may be listed: the extension is in upper case, is not the last one, is of
    // another kind, or, for the file named dll, is missing.
    for (const char *name : {"TOOLS.DLL", "setup.EXE", "notes.txt", "dll", "lib.dll.bak", "LIBX.SO", "libx.so.1"})
        WriteFile(folder / name, "x");
    WriteFile(folder / "archive.tar.dll", "abc");

    // Only the last extension of archive.tar.dll counts. A manual check sends a2=w where an
    // automatic one sends a2=t.
    EXPECT_EQ(core::UpdateQueryText(UpdateCheckKind::Manual, folder.path(), "de"),
              std::string("a1=a&a2=w&a3=9&a4=archive.tar.dll*") + kAbcDigest + "?&a8=de");
}

// The entries of a file list, in name order.
std::vector<std::string> ListEntries(const std::string &list)
{
    std::vector<std::string> entries;
    // Every entry ends with a question mark, so "a*1?b*2?" gives "a*1" and "b*2"; text after the
    // last mark would be dropped.
    for (std::size_t start = 0, end; (end = list.find('?', start)) != std::string::npos; start = end + 1)
        entries.push_back(list.substr(start, end - start));
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST(ProgramFileList, NamesTheProgramsAndLibrariesOfAnInstalledFolder)
{
    testsupport::TempFolder folder;
    // A name without an extension is listed if the file may be run, and 0700, for the owner alone,
    // is enough. Libraries are listed at 0644, the language file and the guide are not.
    const std::pair<const char *, mode_t> files[] = {
        {"corvisk", 0755}, {"corvisklink", 0755}, {"corvisk-copy", 0700}, {"libcorviskdevice.so", 0644},
        {"ipdesp.dll", 0644}, {"en.lng", 0644}, {"corvisk-guide.html", 0644}};
    for (const auto &[name, mode] : files) {
        WriteFile(folder / name, name);
        ASSERT_EQ(::chmod((folder / name).c_str(), mode), 0);
    }
    std::filesystem::create_directory(folder / "devices"); // searchable, but no program

    const auto entry = [&](const char *name) { return std::string(name) + "*" + core::FileDigestHex(folder / name); };
    // Sorted by bytes, the hyphen comes before letters, so corvisk-copy stands ahead of
    // corvisklink.
    EXPECT_EQ(ListEntries(core::ProgramFileList(folder.path())),
              (std::vector<std::string>{entry("corvisk"), entry("corvisk-copy"), entry("corvisklink"),
                                        entry("ipdesp.dll"), entry("libcorviskdevice.so")}));
}

TEST(UpdateQueryText, MissingFolderGivesAnEmptyList)
{
    testsupport::TempFolder folder;
    EXPECT_EQ(core::UpdateQueryText(UpdateCheckKind::Manual, folder / "gone", "en"), "a1=a&a2=w&a3=9&a4=&a8=en");
}

TEST(ScrambleText, XorsWithTheKeyAndWritesUpperCaseHex)
{
    // Each key byte has a different single bit set, so a byte scrambled with the wrong one shows.
    // For example, A is 0x41 and gives 0x40 with 0x01, and D is 0x44 and gives 0x4C with 0x08.
    const core::ScrambleKey key{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    EXPECT_EQ(core::ScrambleText("", key), "");
    // The ninth byte takes key byte 0 again.
    EXPECT_EQ(core::ScrambleText("ABCDEFGHI", key), "4040474C556607C848");
    // 0xFF with 0x01 gives 0xFE. A byte above 0x7F must still come out as two digits, even where
    // char is signed.
    EXPECT_EQ(core::ScrambleText("\xff", key), "FE");
}

TEST(SiteAddresses, LanguageCodeTakesThePlaceOfTheFirstLabel)
{
    // English is the exception: it takes www and not its own code.
    EXPECT_EQ(core::SitePrefix("en"), "http://www.");
    EXPECT_EQ(core::SitePrefix("de"), "http://de.");
    EXPECT_EQ(core::UpdateAddress(core::SitePrefix("de"), "example.test", "0A1B"),
              "http://de.example.test/update.php?\?=0A1B");
    EXPECT_EQ(core::HelpPageAddress(core::SitePrefix("en"), "example.test"),
              "http://www.example.test/how-to-transfer-song-from-ipad-to-computer.html");
}

} // namespace

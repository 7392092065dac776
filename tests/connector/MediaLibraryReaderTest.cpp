/*
 * Follows a device's SQLite media library on its way to the window. Tests build a database with
 * MediaLibraryBuilder, in an inner scope so that it is closed again, read it with
 * readMediaLibraryFile, and compare songs and playlists with expected lines, or load them into a
 * TiPad beside one filled from a classic database. MediaLibraryReader runs once for each form of
 * storing playlist members; MediaLibrarySchema covers odd layouts, damage, limits and
 * interruption. The last tests take the library's limits, the zlib stream it is written as, and
 * the file type names.
 */
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <span>
#include <sstream>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include "MediaFileTypes.h"
#include "MediaLibraryDatabase.h"
#include "MediaLibraryReader.h"
#include "dbwriter/ClassicDatabaseWriter.h"
#include "dbwriter/ZlibStream.h"
#include "MediaLibraryTestSupport.h"
#include "library/iPadcomponent.h"
#include "platform/LocalText.h"
#include "support/DatabaseBuilder.h"
#include "support/MediaLibraryBuilder.h"
#include "support/TempFolder.h"

namespace testsupport {

// The form's name, for test names and messages.
void PrintTo(MemberForm form, std::ostream *out)
{
    *out << (form == MemberForm::Rows ? "MemberRows" : "PackedMemberPids");
}

} // namespace testsupport

namespace {

namespace fs = std::filesystem;
using testsupport::MediaLibraryBuilder;
using testsupport::MemberForm;
using testsupport::ModernContainer;
using testsupport::ModernItem;
using Lines = std::vector<std::string>;

// classicTwin() spells this same folder in colon form; the two must change together, or the
// locations compared song by song no longer match.
const std::string kMusic = "iTunes_Control/Music/F00";

// A song whose file lies in kMusic. Tests change single fields afterwards; those that leave the
// file size alone expect 4096.
ModernItem localSong(std::int64_t pid, std::string title, std::string fileName)
{
    return testsupport::storedSong(pid, std::move(title), std::move(fileName), kMusic);
}

// The classic record of localSong(pid, title, title + ".mp3"), given id.
testsupport::SongSpec classicTwin(std::int32_t id, const std::string &title)
{
    // The file type is given outright because the reader derives the same words from the .mp3
    // extension; a twin for another extension would need another type.
    return {.id = id,
            .title = platform::localToUtf16(title),
            .location = platform::localToUtf16(":iTunes_Control:Music:F00:" + title + ".mp3"),
            .fileType = u"MPEG audio file"};
}

// Binary mode keeps each byte as stored, so two results can be compared for an unchanged file. A
// file that cannot be opened gives an empty string.
std::string fileBytes(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The parameter is the form in which the builder stores playlist members, so each test below has
// to hold for both forms with the same expected lines.
class MediaLibraryReader : public testing::TestWithParam<MemberForm> {
protected:
    fs::path file() const { return folder / "MediaLibrary.sqlitedb"; }
    MediaLibraryRead read() const { return readMediaLibraryFile(file()); }
    // The library as the window gets it from this database (through the
    // connector's record writer) and from the classic database classic.
    void loadBothRoads(const testsupport::LibrarySpec &classic, TiPad &fromLibrary, TiPad &fromClassic) const
    {
        // A failed assertion in here returns from this helper alone, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop before they compare two unloaded TiPads. The level -1
        // passed below is zlib's default compression.
        const MediaLibraryRead read = this->read();
        ASSERT_TRUE(read.library);
        fromLibrary.LoadCompressedDatabaseBytes(dbwriter::compressedDatabase(*read.library, -1));
        fromClassic.LoadDatabaseBytes(testsupport::plainDatabase(classic));
    }

    testsupport::TempFolder folder;
};

std::string formName(const testing::TestParamInfo<MemberForm> &info)
{
    // Goes through the PrintTo above, which argument-dependent lookup finds in the enum's
    // namespace. GoogleTest takes only letters, digits and underscores in these names, so a new
    // form needs a name made of those.
    return testing::PrintToString(info.param);
}

TEST_P(MediaLibraryReader, JoinsEveryTextOfEveryKindOfItemWithItsFile)
{
    {
        MediaLibraryBuilder library(file(), GetParam());
        // A negative pid and, for the book below, one near the top of the 64-bit range: both must
        // survive as signed 64-bit keys. The book's pid would already be rounded if it passed
        // through a double.
        ModernItem song = localSong(-5, "Ünïcode Sóng", "ABCD.mp3");
        song.album = "Album";
        song.artist = "Ärtist";
        song.genre = "Genre";
        song.composer = "Composer";
        song.comment = "Comment";
        song.grouping = "Grouping";
        library.add(song);
        ModernItem lossless = localSong(7, "Lossless", "EFGH.m4a");
        // The item's own kind wins over the extension: .m4a alone would give "AAC audio file". The
        // video and the book set no kind here and are expected with the type of .m4v and .m4b.
        lossless.kind = "Apple Lossless audio file";
        lossless.artist = "Ärtist";
        library.add(lossless);
        ModernItem video = localSong(9, "Video", "Film.m4v");
        video.mediaType = 0x400;
        library.add(video);
        ModernItem book = localSong(0x7FFFFFFFFFFF0001, "Book", "Book.m4b");
        book.mediaType = 8;
        library.add(book);
        library.add(ModernContainer{.pid = 100, .name = "Library", .items = {-5, 7, 9, 0x7FFFFFFFFFFF0001}});
        library.setMasterContainer(100);
        // Pids turn into the ids given to the songs, so the members become 4, 1, 3, 1. The song
        // listed twice stays twice, and the order is neither that of the pids nor that of the ids.
        library.add(ModernContainer{.pid = -200, .name = "Road Trip", .items = {0x7FFFFFFFFFFF0001, -5, 9, -5}});
        library.add(ModernContainer{.pid = 300, .name = "Empty"});
    }

    const MediaLibraryRead read = this->read();
    // The check's result is asserted apart from the library, since a database can pass the check
    // and still give no library.
    ASSERT_EQ(read.checkResult, 0);
    ASSERT_TRUE(read.library);
    // Ids in the order of the item table; the path joined in colon form.
    EXPECT_EQ(songLines(*read.library),
              (Lines{"1|Ünïcode Sóng|:iTunes_Control:Music:F00:ABCD.mp3|Album|Ärtist|Genre|MPEG audio file|Comment|"
                     "Composer|Grouping",
                     "2|Lossless|:iTunes_Control:Music:F00:EFGH.m4a||Ärtist||Apple Lossless audio file|||",
                     "3|Video|:iTunes_Control:Music:F00:Film.m4v||||MPEG-4 video file|||",
                     "4|Book|:iTunes_Control:Music:F00:Book.m4b||||AAC audio file|||"}));
    // The master list is not among them; members in playing order.
    EXPECT_EQ(playlistLines(*read.library), (Lines{"Road Trip: 4,1,3,1", "Empty:"}));
}

// The window learns a song's size from the track record the connector
// writes: the same song, read from either road, is the same TSong. A size the
// record cannot hold is unknown (0), never a wrong number.
TEST_P(MediaLibraryReader, FileSizesReachTheWindowAsFromAClassicDatabase)
{
    // Each title names its file too, so it must be unique and fit for a path. Cut to 32 bits,
    // 5,000,000,000 would show as 705,032,704 and -1 as 4,294,967,295; both have to arrive as 0
    // instead.
    struct Case {
        const char *title;
        std::optional<std::int64_t> stored;
        std::uint32_t fileSize;
    } const cases[] = {
        {"Small", 4096, 4096},
        {"Largest", 0xFFFFFFFF, 0xFFFFFFFFu},
        {"Null", std::nullopt, 0},
        {"Negative", -1, 0},
        {"Beyond 32 bits", 5'000'000'000, 0},
    };
    testsupport::LibrarySpec classic;
    {
        MediaLibraryBuilder library(file(), GetParam());
        std::int32_t id = 0;
        for (const Case &test : cases) {
            // The pid uses id before it is raised and the twin uses it after: the first song has
            // pid 100 and id 1. The reader numbers songs from 1 in table order, so the twin needs
            // that number for the whole-song comparison to hold.
            ModernItem song = localSong(100 + id, test.title, std::string(test.title) + ".mp3");
            song.fileSize = test.stored;
            library.add(song);
            ++id;
            // The reference is good only until the next emplace_back, which may move the vector's
            // elements; it must not be kept beyond this turn of the loop.
            testsupport::SongSpec &twin = classic.songs.emplace_back(classicTwin(id, test.title));
            twin.details.FileSize = test.fileSize;
        }
    }
    TiPad fromLibrary, fromClassic;
    ASSERT_NO_FATAL_FAILURE(loadBothRoads(classic, fromLibrary, fromClassic));
    // Must hold before the loop, which uses the song's index to look into cases.
    ASSERT_EQ(fromLibrary.GetSongCount(), static_cast<std::int32_t>(std::size(cases)));
    for (std::int32_t i = 0; i < fromLibrary.GetSongCount(); ++i) {
        SCOPED_TRACE(cases[i].title);
        EXPECT_EQ(fromLibrary.GetSong(i).Details.FileSize, cases[i].fileSize);
        // Compares the whole song and so catches a difference in fields the case does not name;
        // the check before it pins the size itself, which two equally wrong roads would get past.
        EXPECT_EQ(fromLibrary.GetSong(i), fromClassic.GetSong(i));
    }
}

// Every detail the window shows or a copy names files by comes the same way:
// what the item's columns say, written into the track record, read back as a
// classic database gives it. NULL, negative and values the record cannot hold
// are unknown (0); the date added turns from the device's count since 2001
// to the record's 1904 clock, whose 32 bits end in February 2040. The
// duration is stored REAL, as the device declares it.
TEST_P(MediaLibraryReader, SongDetailsReachTheWindowAsFromAClassicDatabase)
{
    // The record counts from 1904: 2,082,844,800 seconds lead to 1970 and 978,307,200 more to
    // 2001. That leaves 4,294,967,295 - 3,061,152,000 = 1,233,815,295 as the last device second
    // that fits.
    static constexpr std::int64_t kLastDeviceSecond = 0xFFFFFFFFll - 2082844800 - 978307200; // since 2001
    struct Case {
        const char *title;
        // Sets the item's columns for the device's road; details below is what both roads must
        // then show. Fields a case does not touch are expected as 0, apart from the file size of
        // 4096 that localSong gives.
        std::function<void(ModernItem &)> store;
        std::u16string albumArtist;
        TrackDetails details;
    } const cases[] = {
        {"Every detail",
         [](ModernItem &item) {
             item.albumArtist = "Ålbum Ärtist";
             item.fileSize = 7'340'032;
             item.durationMs = 245'123;
             item.trackNumber = 3;
             item.trackCount = 12;
             item.discNumber = 2;
             item.discCount = 2;
             item.year = 1999;
             item.compilation = 1;
             // In the record this becomes 421,692,800 + 3,061,152,000 = 3,482,844,800, the
             // DateAdded expected below.
             item.dateAdded = 421'692'800; // 2014-05-13 16:53:20 UTC
             item.rating = 80;
             item.playCount = 17;
         },
         u"Ålbum Ärtist",
         {.FileSize = 7'340'032, .DurationMs = 245'123, .TrackNumber = 3, .TrackCount = 12, .DiscNumber = 2,
          .DiscCount = 2, .Year = 1999, .PlayCount = 17, .DateAdded = 3'482'844'800u, .Rating = 80,
          .Compilation = true}},
        {"All NULL",
         [](ModernItem &item) { item.fileSize = std::nullopt; },
         u"",
         {}},
        {"Out of range",
         [](ModernItem &item) {
             // Values on either side of what the record holds: negative ones, a track number above
             // 32 bits, and a rating of 256 where 255 is the largest. Each turns to 0 by itself,
             // and the file size beside them is kept.
             item.durationMs = -1;
             item.trackNumber = 5'000'000'000;
             item.year = -2000;
             item.rating = 256;
             item.playCount = -3;
             // A day before 2001 would fit the record's clock, as 3,061,065,600, but a negative
             // count is taken as unknown all the same. The device's second 0 is treated alike,
             // while second 1 is a real date.
             item.dateAdded = -86400;
         },
         u"",
         {.FileSize = 4096}},
        {"Largest values",
         [](ModernItem &item) {
             item.durationMs = 0xFFFFFFFF;
             item.rating = 255;
             // Lands exactly on 0xFFFFFFFF. The next case stores one second more and must come out
             // as unknown.
             item.dateAdded = kLastDeviceSecond;
         },
         u"",
         {.FileSize = 4096, .DurationMs = 0xFFFFFFFFu, .DateAdded = 0xFFFFFFFFu, .Rating = 255}},
        {"Added after the device clock ends", [](ModernItem &item) { item.dateAdded = kLastDeviceSecond + 1; }, u"",
         {.FileSize = 4096}},
        {"Added at the device's epoch", [](ModernItem &item) { item.dateAdded = 0; }, u"", {.FileSize = 4096}},
        {"Added a second later", [](ModernItem &item) { item.dateAdded = 1; }, u"",
         {.FileSize = 4096, .DateAdded = 3'061'152'001u}}, // 2001-01-01 00:00:01 UTC
    };
    testsupport::LibrarySpec classic;
    {
        MediaLibraryBuilder library(file(), GetParam());
        std::int32_t id = 0;
        for (const Case &test : cases) {
            ModernItem song = localSong(100 + id, test.title, std::string(test.title) + ".mp3");
            // Applied before add(), because the builder writes the row from the item as it is at
            // that moment.
            test.store(song);
            library.add(song);
            ++id;
            testsupport::SongSpec &twin = classic.songs.emplace_back(classicTwin(id, test.title));
            twin.albumArtist = test.albumArtist;
            twin.details = test.details;
        }
    }
    TiPad fromLibrary, fromClassic;
    ASSERT_NO_FATAL_FAILURE(loadBothRoads(classic, fromLibrary, fromClassic));
    ASSERT_EQ(fromLibrary.GetSongCount(), static_cast<std::int32_t>(std::size(cases)));
    for (std::int32_t i = 0; i < fromLibrary.GetSongCount(); ++i) {
        SCOPED_TRACE(cases[i].title);
        EXPECT_EQ(fromLibrary.GetSong(i).AlbumArtist, cases[i].albumArtist);
        // Checked against the case as well as the twin: the twin's details come from the same
        // table but pass through the classic writer and loader, so equality of the two songs alone
        // would not show a value lost on both roads.
        EXPECT_EQ(fromLibrary.GetSong(i).Details, cases[i].details);
        EXPECT_EQ(fromLibrary.GetSong(i), fromClassic.GetSong(i));
    }
}

// A number reads as SQLite converts it, whatever type it was stored as:
// devices write REAL durations, and a column's declared type does not bind
// what a row holds.
TEST_P(MediaLibraryReader, NumbersReadAsSQLiteConvertsThemToIntegers)
{
    // Fractions are cut, not rounded: 245123.9 gives 245123, and 4294967295.5 still fits. Text
    // counts only when all of it is a number, with spaces around it allowed, so '245123ms' gives 0
    // and not its leading digits. A blob gives 0 even when its bytes are digits. -1.5 is negative
    // and 1e300 too large, so both are unknown.
    const std::pair<const char *, std::uint32_t> cases[] = {
        {"245123", 245'123},        {"245123.0", 245'123},  {"245123.9", 245'123},   {"'245123'", 245'123},
        {"' 245123 '", 245'123},    {"'+245123'", 245'123}, {"'2.5e3'", 2'500},      {"'245123ms'", 0},
        {"''", 0},                  {"'abc'", 0},           {"x'3132'", 0},          {"NULL", 0},
        {"-1.5", 0},                {"1e300", 0},           {"4294967295.5", 0xFFFFFFFFu},
    };
    testsupport::LibrarySpec classic;
    {
        MediaLibraryBuilder library(file(), GetParam());
        std::int32_t id = 0;
        for (const auto &[stored, duration] : cases) {
            const std::string title = "n" + std::to_string(id);
            library.add(localSong(100 + id, title, title + ".mp3"));
            // Written as an SQL literal and not through ModernItem, so that the row gets the
            // literal's own type: quoted text, a real, a blob or NULL. The pid must be the one
            // used in the line before, hence the raise of id only afterwards.
            library.exec("UPDATE item_extra SET total_time_ms = " + std::string(stored) +
                         " WHERE item_pid = " + std::to_string(100 + id) + ";");
            ++id;
            classic.songs.emplace_back(classicTwin(id, title)).details = {.FileSize = 4096, .DurationMs = duration};
        }
    }
    TiPad fromLibrary, fromClassic;
    ASSERT_NO_FATAL_FAILURE(loadBothRoads(classic, fromLibrary, fromClassic));
    ASSERT_EQ(fromLibrary.GetSongCount(), static_cast<std::int32_t>(std::size(cases)));
    for (std::int32_t i = 0; i < fromLibrary.GetSongCount(); ++i) {
        SCOPED_TRACE(cases[i].first);
        // The literal serves as the trace, so a failure names the stored form that was read
        // wrongly.
        EXPECT_EQ(fromLibrary.GetSong(i).Details.DurationMs, cases[i].second);
        EXPECT_EQ(fromLibrary.GetSong(i), fromClassic.GetSong(i));
    }
}

// A song that cannot be copied must leave no gap: ids run on over the kept songs alone, and
// playlists lose the entries of the others without losing their order.
TEST_P(MediaLibraryReader, LeavesOutItemsWithoutALocalFileAndTheirPlaylistEntries)
{
    struct Case {
        const char *title;
        std::int64_t pid;
        void (*change)(ModernItem &);
    };
    // Each case changes one property of an otherwise good song, so that property alone is the
    // reason it is left out. The second folder lies below iTunes_Control, which shows that being
    // there is not enough, and the upper-case MOVPKG shows that the extension's case does not
    // matter.
    const Case leftOut[] = {
        {"cloud only", 2, [](ModernItem &item) { item.folder = "CloudAssets"; }},
        {"low-quality cloud copy", 3, [](ModernItem &item) { item.folder = "iTunes_Control/LoFiCloudAssets"; }},
        {"no folder row", 4, [](ModernItem &item) { item.folder.reset(); }},
        {"empty folder path", 5, [](ModernItem &item) { item.folder = ""; }},
        {"no file name", 6, [](ModernItem &item) { item.fileName.clear(); }},
        {"copy-protected", 7, [](ModernItem &item) { item.copyProtected = true; }},
        {"streaming package", 8, [](ModernItem &item) { item.fileName = "Film.MOVPKG"; }},
    };
    {
        MediaLibraryBuilder library(file(), GetParam());
        library.add(localSong(1, "kept", "A.mp3"));
        std::vector<std::int64_t> everything{1};
        for (const Case &item : leftOut) {
            ModernItem changed = localSong(item.pid, item.title, "B.mp3");
            item.change(changed);
            library.add(changed);
            // Inserting at the front gives 8, 7, 6, 5, 4, 3, 2, 1 and then 9 at the end. Only pids
            // 1 and 9 are kept, as ids 1 and 2, so the playlist must read "1,2" although seven
            // unknown members come first.
            everything.insert(everything.begin(), item.pid);
        }
        library.add(localSong(9, "also kept", "C.mp3"));
        everything.push_back(9);
        library.add(ModernContainer{.pid = 50, .name = "Mixed", .items = everything});
    }

    const MediaLibraryRead read = this->read();
    ASSERT_TRUE(read.library);
    EXPECT_EQ(songLines(*read.library), (Lines{"1|kept|:iTunes_Control:Music:F00:A.mp3||||MPEG audio file|||",
                                               "2|also kept|:iTunes_Control:Music:F00:C.mp3||||MPEG audio file|||"}));
    EXPECT_EQ(playlistLines(*read.library), Lines{"Mixed: 1,2"});
}

TEST_P(MediaLibraryReader, LeavesOutHiddenSmartFolderAndMasterContainers)
{
    {
        MediaLibraryBuilder library(file(), GetParam());
        library.add(localSong(1, "song", "A.mp3"));
        // Each unwanted container holds the song, so it cannot be missing merely for being empty.
        // "Plain A" is empty and yet listed: having no members is no reason to leave a playlist
        // out.
        library.add(ModernContainer{.pid = 10, .name = "Hidden", .items = {1}, .hidden = true});
        library.add(ModernContainer{.pid = 11, .name = "Plain B", .items = {1}});
        library.add(ModernContainer{.pid = 12, .name = "Smart", .items = {1}, .smart = true});
        library.add(ModernContainer{.pid = 13, .name = "Folder", .items = {1}, .folder = true});
        library.add(ModernContainer{.pid = 14, .name = "Master", .items = {1}});
        library.add(ModernContainer{.pid = 15, .name = "Plain A", .items = {}});
        // Nothing in container 14 itself marks it; this call alone makes it the master list, so it
        // would be listed as a playlist without it.
        library.setMasterContainer(14);
    }

    const MediaLibraryRead read = this->read();
    ASSERT_TRUE(read.library);
    // "Plain B" comes first, as it was added and as its pid is lower; the names are not sorted.
    EXPECT_EQ(playlistLines(*read.library), (Lines{"Plain B: 1", "Plain A:"}));
}

TEST_P(MediaLibraryReader, ReadsAChangeThatIsOnlyInTheWalAndLeavesTheCopyAsItWas)
{
    {
        MediaLibraryBuilder library(file(), GetParam());
        library.add(localSong(1, "checkpointed", "A.mp3"));
        // Moves the first song into the database file. What is added after this stays in the log,
        // which is what splits the two songs between the files.
        library.checkpoint();
        library.add(localSong(2, "only in the wal", "B.mp3"));
        library.add(ModernContainer{.pid = 20, .name = "New", .items = {2, 1}});
    }
    // SQLite normally empties and deletes the log when the last connection closes, so this makes
    // sure the second song really is still in it. Otherwise the test would pass without a log
    // being read.
    ASSERT_GT(fs::file_size(file().string() + "-wal"), 0u);
    // Taken before the read, to be compared byte for byte afterwards.
    const std::string database = fileBytes(file());
    const std::string log = fileBytes(file().string() + "-wal");

    const MediaLibraryRead read = this->read();
    ASSERT_TRUE(read.library);
    EXPECT_EQ(songLines(*read.library).size(), 2u);
    EXPECT_EQ(playlistLines(*read.library), Lines{"New: 2,1"});
    // Read-only in effect: nothing was checkpointed into the copy.
    EXPECT_EQ(fileBytes(file()), database);
    EXPECT_EQ(fileBytes(file().string() + "-wal"), log);

    // Without its -wal the database alone lacks the change.
    fs::remove(file().string() + "-wal");
    // The -shm file is the index of the log just removed and goes with it, so that the second read
    // finds the database file by itself.
    fs::remove(file().string() + "-shm");
    const MediaLibraryRead alone = this->read();
    ASSERT_TRUE(alone.library);
    EXPECT_EQ(songLines(*alone.library).size(), 1u);
}

// Runs each TEST_P above twice. A new member form has to be added here, and to PrintTo, to be
// tested.
INSTANTIATE_TEST_SUITE_P(BothSchemaForms, MediaLibraryReader, testing::Values(MemberForm::Rows, MemberForm::PackedPids),
                         formName);

class MediaLibrarySchema : public testing::Test {
protected:
    // A database laid out by sql alone.
    MediaLibraryRead readSchema(const std::string &sql)
    {
        {
            // No member form is given, as sql creates the tables itself. The inner scope closes
            // this connection before the reader opens the file.
            MediaLibraryBuilder library(file);
            library.exec(sql);
        }
        return readMediaLibraryFile(file);
    }

    // Must be declared before file, whose initialiser uses it: members are initialised in the
    // order of their declaration.
    testsupport::TempFolder folder;
    const fs::path file = folder / "MediaLibrary.sqlitedb";
};

TEST_F(MediaLibrarySchema, MissingColumnsAndTablesGiveEmptyTexts)
{
    // The title, the album and the other texts have no column, and the playlist has no member
    // table at all; each gives an empty text or list and not a failed query. The location's id is
    // the lowest 64-bit integer, which must join like another key.
    const MediaLibraryRead read = readSchema(R"(
        CREATE TABLE item (item_pid INTEGER PRIMARY KEY, base_location_id INTEGER);
        CREATE TABLE item_extra (item_pid INTEGER PRIMARY KEY, location TEXT);
        CREATE TABLE base_location (base_location_id INTEGER PRIMARY KEY, path TEXT);
        CREATE TABLE container (container_pid INTEGER PRIMARY KEY, name TEXT);
        INSERT INTO base_location VALUES (-9223372036854775808, 'iTunes_Control/Music/F01');
        INSERT INTO item VALUES (12, -9223372036854775808);
        INSERT INTO item_extra VALUES (12, 'song.flac');
        INSERT INTO container VALUES (1, 'No members');
    )");
    ASSERT_TRUE(read.library);
    EXPECT_EQ(songLines(*read.library), Lines{"1||:iTunes_Control:Music:F01:song.flac||||FLAC file|||"});
    EXPECT_EQ(read.library->songs[0].albumArtist, u"");
    EXPECT_EQ(read.library->songs[0].details, TrackDetails{});
    EXPECT_EQ(playlistLines(*read.library), Lines{"No members:"});
}

// Each case must end in the classic fallback (no library) or a defined
// library, and return: never crash or hang.
TEST_F(MediaLibrarySchema, HostileDatabasesAreReadWithinBounds)
{
    struct Case {
        const char *name;
        std::string sql;
        std::optional<Lines> songs; // none: no library, the classic road
        Lines playlists{};
    };
    // Most columns have no declared type, so SQLite keeps a value as it was inserted: '1' stays
    // text and x'414243' a blob. With declared types some would be converted on the way in, and
    // the wrong types would not reach the reader.
    const std::string tables = R"(
        CREATE TABLE item (item_pid INTEGER PRIMARY KEY, base_location_id);
        CREATE TABLE item_extra (item_pid, title, location);
        CREATE TABLE base_location (base_location_id INTEGER PRIMARY KEY, path);
        CREATE TABLE container (container_pid, name, parent_pid);
        CREATE TABLE container_items (container_pid, item_pid_data);
        INSERT INTO base_location VALUES (1, 'M');
    )";
    // The recursion has no end condition and yields rows for as long as they are asked for, so a
    // reader that waited for the last row would never return.
    const std::string endlessRows =
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x AS item_pid FROM n";
    // In the wrong types case the song with pid 1 drops out, so pids 2 and 3 become ids 1 and 2. A
    // blob as title gives an empty text, a number its digits: location 7 gives ":M:7", without a
    // type as it has no extension. The packed list holds two 8-byte members and three bytes of a
    // third: pid 1 is kept, the second matches no song, the rest is dropped. The two containers
    // are each other's parent and are still both listed. The stray byte between A and B becomes
    // U+FFFD.
    const Case cases[] = {
        {"no item table", "CREATE TABLE item_extra (item_pid, title);", std::nullopt},
        {"item is an endless view", "CREATE VIEW item AS " + endlessRows + ";", std::nullopt},
        {"item is a virtual table", "CREATE VIRTUAL TABLE item USING fts5(item_pid);", std::nullopt},
        {"a view over item_extra", tables + "DROP TABLE item_extra; CREATE VIEW item_extra AS " + endlessRows + ";",
         Lines{}},
        {"values of the wrong type", tables + R"(
            INSERT INTO item VALUES (1, '1');
            INSERT INTO item VALUES (2, 1);
            INSERT INTO item VALUES (3, 1);
            INSERT INTO item_extra VALUES ('1', 'text key', 'a.mp3');
            INSERT INTO item_extra VALUES (2, x'414243', 7);
            INSERT INTO item_extra VALUES (3, 3.5, 'b.mp3');
            INSERT INTO container VALUES ('1', 'text key', NULL), (5, x'00', NULL);
            INSERT INTO container_items VALUES (5, 'not a blob');
         )",
         // A key stored as text is the number SQLite reads in it.
         Lines{"1||:M:7|||||||", "2|3.5|:M:b.mp3||||MPEG audio file|||"}, Lines{"text key:", ":"}},
        {"a value beyond the size limit", tables + R"(
            INSERT INTO item VALUES (1, 1);
            INSERT INTO item_extra VALUES (1, zeroblob(9 * 1024 * 1024), 'a.mp3');
         )",
         std::nullopt},
        {"packed members cut short, unknown and a folder cycle", tables + R"(
            INSERT INTO item VALUES (1, 1);
            INSERT INTO item_extra VALUES (1, 't', 'a.mp3');
            INSERT INTO container VALUES (7, 'a', 8), (8, 'b', 7);
            INSERT INTO container_items VALUES (7, x'0100000000000000FFFFFFFFFFFFFFFF010000');
         )",
         Lines{"1|t|:M:a.mp3||||MPEG audio file|||"}, Lines{"a: 1", "b:"}},
        {"invalid UTF-8", tables + R"(
            INSERT INTO item VALUES (1, 1);
            INSERT INTO item_extra VALUES (1, CAST(x'41FF42' AS TEXT), 'a.mp3');
         )",
         Lines{"1|A\xEF\xBF\xBD" "B|:M:a.mp3||||MPEG audio file|||"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const MediaLibraryRead read = readSchema(test.sql);
        // Holds for the cases without a library too: the check passes them, and it is the read
        // that gives up.
        ASSERT_EQ(read.checkResult, 0);
        // Compared first, as an assertion, because the lines below dereference both optionals.
        ASSERT_EQ(read.library.has_value(), test.songs.has_value());
        if (test.songs) {
            EXPECT_EQ(songLines(*read.library), *test.songs);
            EXPECT_EQ(playlistLines(*read.library), test.playlists);
        }
    }
}

TEST_F(MediaLibrarySchema, DamagedDatabasesFailTheCheckOrTheRead)
{
    {
        MediaLibraryBuilder library(file, MemberForm::Rows);
        // Enough rows to spread the tables over many pages, so that the damage below falls on
        // pages in use.
        for (int i = 1; i <= 2000; ++i)
            library.add(localSong(i, "song " + std::to_string(i), "S" + std::to_string(i) + ".mp3"));
        // Only the bytes of the database file are taken below; songs still in the log would be
        // missing from them.
        library.checkpoint();
    }
    const std::string sound = fileBytes(file);
    // The scribbling below writes up to byte 12 * 4096, so the file has to be longer than that;
    // the margin leaves pages behind the damage untouched.
    ASSERT_GT(sound.size(), 16 * 4096u);
    struct Case {
        const char *name;
        std::string bytes;
    };
    // Bytes 8192 to 49151 are overwritten. The start of the file stays as it was, so it still
    // opens as a database and the damage shows only further in.
    std::string scribbled = sound;
    for (std::size_t i = 2 * 4096; i < 12 * 4096; ++i)
        scribbled[i] = static_cast<char>(i * 7);
    std::string badHeader = sound;
    badHeader[28] = '\x7F'; // the page count, with the rest of the header
    badHeader.replace(0, 6, "SQLite");
    const Case cases[] = {
        {"truncated", sound.substr(0, sound.size() / 2)},
        {"pages scribbled over", scribbled},
        {"not a database", std::string(8192, 'x')},
        {"header damaged", badHeader},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        fs::remove(file.string() + "-shm");
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before it is read.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << test.bytes;
        const MediaLibraryRead read = readMediaLibraryFile(file);
        // Either defence will do: a check that reports an error or a read that gives no library.
        // Which one it is depends on where the damage lies, so the test does not ask for a certain
        // one.
        EXPECT_FALSE(read.checkResult == 0 && read.library) << read.checkResult;
    }
}

// Only the tables the reader reads are checked, and each of them is: a row
// out of order in one of them refuses the library, though a read alone
// would go on without the rows after it; in a table of the device's that is
// not read it leaves the library whole.
TEST_F(MediaLibrarySchema, TheCheckCoversTheTablesThatAreRead)
{
    // The flag says whether the moved row must refuse the library. A table the reader begins to
    // read belongs here with true, as well as in kTablesRead.
    const std::pair<const char *, bool> cases[] = {
        {"item", true}, {"item_extra", true}, {"item_stats", true}, {"container_item", true},
        {"item_video", false},
    };
    for (const auto &[table, refused] : cases) {
        SCOPED_TRACE(table);
        // The file goes together with its log and index: SQLite would otherwise find the previous
        // case's log beside a new database.
        fs::remove(file);
        fs::remove(file.string() + "-wal");
        fs::remove(file.string() + "-shm");
        {
            MediaLibraryBuilder library(file, MemberForm::Rows);
            library.exec("CREATE TABLE item_video (item_pid INTEGER PRIMARY KEY, codec TEXT);");
            // Filled with all five songs so that container_item has rows too; a table without rows
            // would have none to move out of order.
            ModernContainer playlist{.pid = 50, .name = "All"};
            for (int i = 1; i <= 5; ++i) {
                library.add(localSong(i, "song " + std::to_string(i), "S" + std::to_string(i) + ".mp3"));
                library.exec("INSERT INTO item_video VALUES (" + std::to_string(i) + ", 'none');");
                playlist.items.push_back(i);
            }
            library.add(playlist);
            // Brings the rows into the database file itself before moveRowOutOfOrder() works on
            // it.
            library.checkpoint();
        }
        testsupport::moveRowOutOfOrder(file, table);
        {
            // Reads the same file without the check and succeeds. This proves that the refusal
            // below comes from the check and not from a read that fails anyway.
            MediaLibraryDatabase unchecked;
            ASSERT_EQ(unchecked.open(file, std::chrono::seconds(30)), SQLITE_OK);
            EXPECT_TRUE(readMediaLibrary(unchecked).has_value());
        }
        const MediaLibraryRead read = readMediaLibraryFile(file);
        if (refused) {
            EXPECT_EQ(read.checkResult, SQLITE_CORRUPT);
        } else {
            ASSERT_EQ(read.checkResult, SQLITE_OK);
            ASSERT_TRUE(read.library);
            // All five songs, so the damage in item_video has cost nothing.
            EXPECT_EQ(read.library->songs.size(), 5u);
        }
    }
}

// Every table the reader opens is one the check covers, in either form of
// playlist members.
TEST(MediaLibraryCheck, CoversEveryTableTheReaderOpens)
{
    // Both forms are needed because each keeps its members in a layout of its own, and the reader
    // may open a table for one that it leaves alone for the other.
    for (const MemberForm form : {MemberForm::Rows, MemberForm::PackedPids}) {
        SCOPED_TRACE(testing::PrintToString(form));
        testsupport::TempFolder folder;
        const fs::path file = folder / "MediaLibrary.sqlitedb";
        {
            MediaLibraryBuilder library(file, form);
            // Every text is set, so the rows the reader looks up for album, artist, genre,
            // composer and album artist exist and none of these lookups is skipped for lack of a
            // value.
            library.add(ModernItem{.pid = 1, .title = "song", .fileName = "S.mp3", .album = "Album",
                                   .artist = "Artist", .genre = "Genre", .composer = "Composer",
                                   .albumArtist = "Album Artist", .folder = kMusic, .kind = "MPEG audio file"});
            library.add(ModernContainer{.pid = 2, .name = "Library", .items = {1}});
            library.setMasterContainer(2);
            library.add(ModernContainer{.pid = 3, .name = "One", .items = {1}});
        }
        MediaLibraryDatabase database;
        ASSERT_EQ(database.open(file, std::chrono::seconds(30)), SQLITE_OK);
        std::set<std::string> opened;
        // SQLite calls the authorizer while it compiles a statement, so it has to be in place
        // before readMediaLibrary() prepares its queries. The lambda cannot capture, as a C
        // function pointer is wanted; the set reaches it through the last argument.
        sqlite3_set_authorizer(
            database.handle(),
            [](void *tables, int action, const char *table, const char *, const char *, const char *) {
                // For SQLITE_READ the first text is the table and the second the column. A table
                // is reported once for each column read, which the set folds into one entry.
                if (action == SQLITE_READ && table != nullptr)
                    static_cast<std::set<std::string> *>(tables)->insert(table);
                // Permits the access: the callback only watches, and another result would make the
                // queries fail or read NULL.
                return SQLITE_OK;
            },
            &opened);
        ASSERT_TRUE(readMediaLibrary(database));
        // Guards the loop below, which would pass with nothing to compare if the authorizer had
        // recorded no table.
        EXPECT_TRUE(opened.contains("item_stats"));
        for (const std::string &table : opened)
            EXPECT_TRUE(std::find(std::begin(kTablesRead), std::end(kTablesRead), table) != std::end(kTablesRead))
                << table;
    }
}

// A text far beyond any real one (a hostile device's) is cut at a character
// boundary, whichever table keeps it; the song stays.
TEST_F(MediaLibrarySchema, LongTextsAreCutAtACharacterBoundary)
{
    // "a" then two-byte characters: the cap falls inside one of them.
    std::string huge = "a";
    // Makes 1 + 2 * 20000 = 40001 bytes.
    for (int i = 0; i < 20000; ++i)
        huge += "\xC3\xA9";
    // 4095 bytes are the "a" and 2047 whole characters (1 + 2 * 2047); one byte more would take
    // half of the next character and leave invalid UTF-8.
    const std::string cut = huge.substr(0, 4095);
    {
        MediaLibraryBuilder library(file, MemberForm::Rows);
        ModernItem song = localSong(1, huge, "A.mp3");
        song.artist = huge;
        // Album and grouping stay short: a long text beside them must not disturb them.
        song.album = "Album";
        song.comment = huge;
        song.grouping = "Grouping";
        library.add(song);
        library.add(ModernContainer{.pid = 5, .name = huge, .items = {1}});
    }
    const MediaLibraryRead read = readMediaLibraryFile(file);
    ASSERT_TRUE(read.library);
    EXPECT_EQ(songLines(*read.library),
              Lines{"1|" + cut + "|:iTunes_Control:Music:F00:A.mp3|Album|" + cut + "||MPEG audio file|" + cut + "||Grouping"});
    EXPECT_EQ(playlistLines(*read.library), Lines{cut + ": 1"});
}

// Reading stops at the song limit, so a library of millions of items costs
// no more than one at the limit; playlists keep the songs that were read.
TEST_F(MediaLibrarySchema, ReadingStopsAtTheSongLimit)
{
    {
        MediaLibraryBuilder library(file, MemberForm::Rows);
        // Only the first two of these five are read below, so the playlist 5, 2, 1, 3 keeps 2 and
        // 1, in its own order.
        for (int pid = 1; pid <= 5; ++pid)
            library.add(localSong(pid, "song " + std::to_string(pid), "S" + std::to_string(pid) + ".mp3"));
        library.add(ModernContainer{.pid = 50, .name = "Mix", .items = {5, 2, 1, 3}});
    }
    MediaLibraryDatabase database;
    ASSERT_EQ(database.open(file, std::chrono::seconds(30)), 0);
    // Starts as false so that the expectation at the end proves that the reader set it.
    bool songsLeftOut = false;
    const std::optional<dbwriter::Library> read = readMediaLibrary(database, 2, &songsLeftOut);
    ASSERT_TRUE(read);
    EXPECT_EQ(songLines(*read), (Lines{"1|song 1|:iTunes_Control:Music:F00:S1.mp3||||MPEG audio file|||",
                                       "2|song 2|:iTunes_Control:Music:F00:S2.mp3||||MPEG audio file|||"}));
    EXPECT_EQ(playlistLines(*read), Lines{"Mix: 2,1"});
    EXPECT_TRUE(songsLeftOut);
}

// A request to end stops a library being read, between its rows.
TEST_F(MediaLibrarySchema, AnInterruptionStopsTheRead)
{
    {
        MediaLibraryBuilder library(file, MemberForm::Rows);
        for (int pid = 1; pid <= 2000; ++pid)
            library.add(localSong(pid, "song " + std::to_string(pid), "S" + std::to_string(pid) + ".mp3"));
    }
    // Static, so that the lambda can read it without a capture, and switched by the test between
    // the two reads.
    static bool interrupted = false;
    MediaLibraryDatabase::setInterruption([] { return interrupted; });
    MediaLibraryDatabase database;
    ASSERT_EQ(database.open(file, std::chrono::seconds(30)), 0);
    // The same database reads whole while the flag is false, so the failure after it can only come
    // from the interruption.
    EXPECT_TRUE(readMediaLibrary(database));
    interrupted = true;
    EXPECT_FALSE(readMediaLibrary(database));
    // The hook belongs to the class and not to this database, so it would go on stopping reads in
    // later tests if it were left set.
    MediaLibraryDatabase::setInterruption(nullptr);
}

// The classic database the connector writes must be one the window's loader
// reads whole: past a limit, songs and playlists are left out from the end
// and the rest kept, never the whole library lost.
TEST(ClassicLibraryFit, KeepsWhatFitsTheLimitsFromTheStart)
{
    // Makes a fresh library on each call, since fitToLimits() changes the one it is given. Its
    // playlists hold 3 + 2 + 1 = 6 entries, the most a case can leave out.
    const auto makeLibrary = [] {
        dbwriter::Library library;
        for (std::int32_t id = 1; id <= 5; ++id)
            library.songs.push_back({.id = id, .title = u"Song " + std::u16string(1, u'0' + id), .location = u":F:x.mp3"});
        library.playlists = {{u"One", {5, 1, 2}}, {u"Two", {3, 4}}, {u"Three", {1}}};
        return library;
    };
    // The exact size of the whole library, so that one case fits to the byte and another is a
    // single byte short.
    const std::size_t whole = dbwriter::plainDatabase(makeLibrary()).size();
    dbwriter::Library twoSongs = makeLibrary();
    twoSongs.songs.resize(2);
    twoSongs.playlists.clear();
    // Room for two songs, but not for a playlist beside them.
    const std::size_t twoSongsBytes = dbwriter::plainDatabase(twoSongs).size() + 100;
    // A database without songs or playlists still takes this much; it is the smallest limit that
    // can be kept at all.
    const std::size_t emptyBytes = dbwriter::plainDatabase({}).size();
    struct Case {
        const char *name;
        dbwriter::Limits limits;
        std::vector<std::int32_t> songs;
        Lines playlists;
        dbwriter::LeftOut leftOut;
    };
    // The counts are songs, playlists and entries left out. With three songs allowed, 4 and 5 go,
    // and with them one entry each of "One" and "Two": 2, 0, 2. With one playlist allowed, "Two"
    // and "Three" take 2 + 1 entries along. One byte too long costs just the last entry, and
    // "Three" stays as an empty playlist. When songs have to go for lack of room, no playlist is
    // left beside them.
    const Case cases[] = {
        {"within every limit", {5, 3, whole}, {1, 2, 3, 4, 5}, {"One: 5,1,2", "Two: 3,4", "Three: 1"}, {0, 0, 0}},
        {"too many songs", {3, 3, whole}, {1, 2, 3}, {"One: 1,2", "Two: 3", "Three: 1"}, {2, 0, 2}},
        {"too many playlists", {5, 1, whole}, {1, 2, 3, 4, 5}, {"One: 5,1,2"}, {0, 2, 3}},
        {"one byte too long", {5, 3, whole - 1}, {1, 2, 3, 4, 5}, {"One: 5,1,2", "Two: 3,4", "Three:"}, {0, 0, 1}},
        {"room for two songs only", {5, 3, twoSongsBytes}, {1, 2}, {}, {3, 3, 6}},
        {"room for no song", {5, 3, emptyBytes}, {}, {}, {5, 3, 6}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        dbwriter::Library library = makeLibrary();
        const dbwriter::LeftOut leftOut = dbwriter::fitToLimits(library, test.limits);
        std::vector<std::int32_t> ids;
        for (const dbwriter::Song &song : library.songs)
            ids.push_back(song.id);
        EXPECT_EQ(ids, test.songs);
        EXPECT_EQ(playlistLines(library), test.playlists);
        EXPECT_EQ(leftOut.songs, test.leftOut.songs);
        EXPECT_EQ(leftOut.playlists, test.leftOut.playlists);
        EXPECT_EQ(leftOut.entries, test.leftOut.entries);
        // Measured by writing the result again, so an estimate inside fitToLimits() that came out
        // too low would show here.
        EXPECT_LE(dbwriter::plainDatabase(library).size(), test.limits.databaseBytes);
    }
}

// The connector writes its copy as stored blocks of its own making: zlib must
// read them back whole, checksum included, wherever the pieces and the
// block limit fall.
TEST(StoredZlibStream, InflatesToWhatWasWrittenAcrossBlockBoundaries)
{
    // A stored deflate block holds at most 0xFFFF bytes, so the sizes lie at that limit and one
    // above it. The last list adds up to 265,545 bytes and needs at least five blocks, with an
    // empty piece in between and a limit that falls inside pieces. The first two write no bytes at
    // all, and the stream must still be a complete one.
    const std::vector<std::vector<std::size_t>> pieceSizes = {
        {}, {0}, {1}, {0xFFFF}, {0x10000}, {3, 0xFFFF, 0, 200000, 7},
    };
    for (const auto &sizes : pieceSizes) {
        dbwriter::Bytes plain;
        dbwriter::Bytes stream;
        {
            // Level 0 selects stored blocks. The writer appends to stream, which therefore has to
            // outlive it.
            dbwriter::ZlibStream zlib(stream, 0);
            for (const std::size_t size : sizes) {
                dbwriter::Bytes piece(size);
                // The pattern runs on over the pieces, as plain.size() is the offset at which this
                // piece begins. Bytes lost, doubled or swapped at a boundary therefore change the
                // result.
                for (std::size_t i = 0; i < size; ++i)
                    piece[i] = static_cast<std::uint8_t>((plain.size() + i) * 131 >> 3);
                plain.insert(plain.end(), piece.begin(), piece.end());
                zlib.write(piece);
            }
            // Has to come before the stream is read: uncompress() accepts only a stream that is
            // complete, with its last block and its checksum.
            zlib.finish();
        }
        SCOPED_TRACE(testing::PrintToString(sizes));
        // One byte more than expected, so a stream that inflates to a byte too many shows as a
        // difference in length, and the buffer is not empty when plain is.
        dbwriter::Bytes inflated(plain.size() + 1);
        // Goes in as the room in the buffer and comes back as the number of bytes written.
        uLongf length = inflated.size();
        ASSERT_EQ(::uncompress(inflated.data(), &length, stream.data(), stream.size()), Z_OK);
        inflated.resize(length);
        EXPECT_EQ(inflated, plain);
    }
}

// A large library goes to the file in small pieces, the master list too
// (half a million entries take tens of megabytes), and the pieces together
// inflate to exactly the plain form, stored or deflated.
TEST(CompressedCopy, ComesInSmallPiecesThatInflateToThePlainForm)
{
    constexpr std::int32_t kSongs = 20000;
    dbwriter::Library library;
    // Holds 10,000 entries, the even ids, so a playlist of some length is cut into pieces as well
    // as the songs and the master list.
    dbwriter::Playlist everyOther{u"Every other", {}};
    for (std::int32_t id = 1; id <= kSongs; ++id) {
        library.songs.push_back({.id = id, .title = u"Song", .location = u":Music:F00:S.mp3"});
        if (id % 2 == 0)
            everyOther.items.push_back(id);
    }
    library.playlists.push_back(everyOther);
    const dbwriter::Bytes plain = dbwriter::plainDatabase(library);
    // Level 0 goes through stored blocks and the other through deflate; both must give the same
    // plain bytes.
    for (const int level : {0, Z_DEFAULT_COMPRESSION}) {
        SCOPED_TRACE(level);
        dbwriter::Bytes compressed;
        std::size_t largestPiece = 0;
        // Collects the pieces in the order they come and remembers the largest. The bytes are
        // copied at once, because the span is only a view of memory the writer owns.
        dbwriter::writeCompressedDatabase(library, level, [&](std::span<const std::uint8_t> piece) {
            largestPiece = std::max(largestPiece, piece.size());
            compressed.insert(compressed.end(), piece.begin(), piece.end());
        });
        // The bound is 1 MiB for a single piece, whatever the whole comes to.
        EXPECT_LT(largestPiece, std::size_t{1} << 20);
        // The database header stays uncompressed at the front; the zlib stream starts right after
        // it. The header is compared as it is, and only the rest is inflated.
        const std::size_t header = dbwriter::kDatabaseHeader;
        ASSERT_GT(compressed.size(), header);
        EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + header, compressed.begin()));
        dbwriter::Bytes inflated(plain.size() + 1);
        uLongf length = inflated.size();
        ASSERT_EQ(::uncompress(inflated.data(), &length, compressed.data() + header, compressed.size() - header),
                  Z_OK);
        inflated.resize(length);
        // The form of std::equal with both ends also compares the lengths, so a result that is too
        // short or too long fails.
        EXPECT_TRUE(std::equal(plain.begin() + header, plain.end(), inflated.begin(), inflated.end()));
    }
}

TEST(MediaFileTypes, TheExtensionNamesTheTypeInTheClassicWording)
{
    // Upper and lower case count alike, and only what follows the last dot is looked at:
    // "j.tar.Ogg" is an OGG file. Without a dot, or with nothing behind it, the type is empty and
    // not a guess.
    const std::pair<const char *, const char *> cases[] = {
        {"a.mp3", "MPEG audio file"},     {"B.M4A", "AAC audio file"},    {"c.wav", "WAV audio file"},
        {"d.aiff", "AIFF audio file"},    {"e.m4v", "MPEG-4 video file"}, {"f.mp4", "MPEG-4 video file"},
        {"g.mov", "QuickTime movie file"}, {"h.m4b", "AAC audio file"},    {"i.flac", "FLAC file"},
        {"j.tar.Ogg", "OGG file"},        {"no extension", ""},           {"dot at the end.", ""},
    };
    for (const auto &[name, type] : cases)
        EXPECT_EQ(fileTypeOfName(name), type) << name;
}

} // namespace

/*
 * Checks TiPad as the holder of the loaded library: loading its two database files from a data
 * folder, looking up songs and playlists, and listing albums, artists, file types and playlist
 * names. Both load calls fill the same library, so a successful one replaces everything and one
 * that finds no usable file must leave it as it was. The category lists are tested under several
 * locales, since sorting must not depend on the one in use.
 */
#include "library/iPadcomponent.h"
#include "support/DatabaseBuilder.h"
#include "support/TempFolder.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;

namespace {

SongSpec Song(std::int32_t id, std::u16string title, std::u16string album = {}, std::u16string artist = {},
              std::u16string fileType = u"MP3")
{
    return songSpec(id, std::move(title), std::move(album), std::move(artist), std::move(fileType));
}

// The two libraries differ in song count, titles and playlists, so a partial replacement shows in
// the checks.
const LibrarySpec kOld{{Song(1, u"old")}, {{u"old list", {1}}}};
const LibrarySpec kNew{{Song(2, u"new a"), Song(3, u"new b")}, {}};

class TiPadFiles : public testing::Test {
protected:
    // These are the names that LoadDatabase and LoadCompressedDatabase look for in the data
    // folder.
    std::filesystem::path Plain() const { return folder.path() / "idba.ant"; }
    std::filesystem::path Compressed() const { return folder.path() / "icdba.ant"; }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void ExpectOldLibrary() const
    {
        ASSERT_EQ(ipad.GetSongCount(), 1);
        EXPECT_EQ(ipad.GetSong(0).Title, u"old");
        EXPECT_EQ(ipad.GetPlaylistCount(), 1);
    }

    TempFolder folder;
    TiPad ipad;
};

TEST_F(TiPadFiles, LoadsBothCopiesFromTheDataFolderAndReplacesTheLibrary)
{
    ipad.SetDataFolder(folder.withSeparator());
    writeFile(Plain().string(), plainDatabase(kOld));
    writeFile(Compressed().string(), compressedDatabase(kNew));

    ipad.LoadDatabase();
    ExpectOldLibrary();
    // The new library has no playlists, so a count of 0 shows that the old list went away with the
    // old song.
    ipad.LoadCompressedDatabase();
    ASSERT_EQ(ipad.GetSongCount(), 2);
    EXPECT_EQ(ipad.GetSong(1).Title, u"new b");
    EXPECT_EQ(ipad.GetPlaylistCount(), 0);
}

TEST_F(TiPadFiles, MissingOrEmptyCopiesChangeNothing)
{
    ipad.SetDataFolder(folder.withSeparator());
    writeFile(Plain().string(), plainDatabase(kOld));
    ipad.LoadDatabase();

    std::filesystem::remove(Plain());
    ipad.LoadDatabase();
    ipad.LoadCompressedDatabase();
    ExpectOldLibrary();

    writeFile(Plain().string(), {});
    writeFile(Compressed().string(), {});
    // The calls that take a path report an empty file by returning false; the folder-based calls
    // below pass over it without an error.
    EXPECT_FALSE(ipad.LoadDatabaseFile(Plain()));
    EXPECT_FALSE(ipad.LoadCompressedDatabaseFile(Compressed()));
    ipad.LoadDatabase();
    ipad.LoadCompressedDatabase();
    ExpectOldLibrary();
}

TEST_F(TiPadFiles, UnreadableCopyRaisesAnErrorNamingTheFile)
{
    ipad.SetDataFolder(folder.withSeparator());
    writeFile(Plain().string(), plainDatabase(kOld));
    ipad.LoadDatabase();
    std::filesystem::remove(Plain());
    // A folder in place of the file cannot be read, even by root.
    std::filesystem::create_directory(Plain());
    std::filesystem::create_directory(Compressed());

    // Both loaders have the same signature, so pointers to them let one body check both.
    for (auto load : {&TiPad::LoadDatabase, &TiPad::LoadCompressedDatabase}) {
        try {
            (ipad.*load)();
            // Reached only when the load did not throw. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const TFileOpenError &error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(folder.path().string()), std::string::npos) << message;
            EXPECT_NE(message.find(".ant"), std::string::npos) << message;
        }
    }
    // The error must come before the library is touched, so the song loaded at the start is still
    // there.
    ExpectOldLibrary();
}

TEST(TiPad, FindSongByIdTakesTheLastMatchAndLeavesTheRecordWithoutOne)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(plainDatabase({{Song(5, u"first"), Song(6, u"other"), Song(5, u"last")}, {}}));

    TSong found;
    EXPECT_TRUE(ipad.FindSongById(5, found));
    EXPECT_EQ(found.Title, u"last");

    // The record is filled beforehand, so a failed lookup that cleared or overwrote it would be
    // noticed.
    TSong untouched;
    untouched.Title = u"caller's";
    untouched.SongId = 42;
    EXPECT_FALSE(ipad.FindSongById(7, untouched));
    EXPECT_EQ(untouched.Title, u"caller's");
    EXPECT_EQ(untouched.SongId, 42);
}

// Each list holds one entry, so 1 is the first index past the end and -1 lies just before the
// start.
TEST(TiPad, IndexOutsideTheLibraryThrowsInsteadOfReadingOutside)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(plainDatabase({{Song(1, u"a")}, {{u"p", {1}}}}));
    EXPECT_THROW(ipad.GetSong(1), std::out_of_range);
    EXPECT_THROW(ipad.GetSong(-1), std::out_of_range);
    EXPECT_THROW(ipad.GetPlaylist(1), std::out_of_range);
    EXPECT_THROW(ipad.GetPlaylist(-1), std::out_of_range);
}

TEST(TiPad, CopiesHandedOutDoNotChangeTheLibrary)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(plainDatabase({{Song(1, u"a")}, {{u"p", {1}}}}));
    TSong song = ipad.GetSong(0);
    song.Title = u"changed";
    Tplaylist playlist = ipad.GetPlaylist(0);
    playlist.Items.clear();
    EXPECT_EQ(ipad.GetSong(0).Title, u"a");
    EXPECT_EQ(ipad.GetPlaylist(0).Items.size(), 1u);
}

// The category queries, under the plain C locale and a collating one.
class CategoryQueries : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        // The default locale is shared by the whole process. It is kept here and put back in
        // TearDown, or later tests would run under the one set next.
        saved = QLocale();
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
    }
    void TearDown() override { QLocale::setDefault(saved); }
    QLocale saved;
};

using Texts = std::vector<std::string>;

// Songs 1, 2 and 5 spell one album "blue", "Blue" and "BLUE", and the spelling of song 1 is kept.
// Song 3 has only empty fields: albums and artists leave the empty text out, while file types list
// it first.
TEST_P(CategoryQueries, SortIgnoringCaseAndKeepTheFirstSpelling)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(plainDatabase({{Song(1, u"", u"blue", u"Zed", u"MP3"), Song(2, u"", u"Blue", u"alpha", u"mp3"),
                                           Song(3, u"", u"", u"", u""), Song(4, u"", u"Apple", u"ZED", u"AAC"),
                                           Song(5, u"", u"BLUE", u"Alpha", u"MP3")},
                                          {}}));
    EXPECT_EQ(ipad.GetAlbums(), (Texts{"Apple", "blue"}));
    EXPECT_EQ(ipad.GetArtists(), (Texts{"alpha", "Zed"}));
    EXPECT_EQ(ipad.GetFileTypes(), (Texts{"", "AAC", "MP3"}));
}

// "Road" and "road" share one entry, so four playlists give three names. The unnamed playlist
// keeps its place in the list.
TEST_P(CategoryQueries, PlaylistNamesListEachNameOnceEmptyIncluded)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(plainDatabase({{Song(1, u"a")}, {{u"Road", {1}}, {u"", {}}, {u"road", {}}, {u"Mix", {1}}}}));
    EXPECT_EQ(ipad.GetPlaylistCount(), 4);
    EXPECT_EQ(ipad.GetPlaylistNames(), (Texts{"", "Mix", "Road"}));
}

TEST_P(CategoryQueries, TextsLeaveTheLibraryAsUtf8WithReplacementForLoneSurrogates)
{
    // One surrogate is alone in the middle and one at the end. The song keeps both unchanged in
    // UTF-16; only the album list turns each into EF BF BD.
    const std::u16string broken{u'X', char16_t(0xD800), u'Y', char16_t(0xDC00)};
    TiPad ipad;
    ipad.LoadDatabaseBytes(plainDatabase({{Song(1, u"", broken, u"Ärger ☃ 😀")}, {}}));
    EXPECT_EQ(ipad.GetSong(0).Album, broken);
    EXPECT_EQ(ipad.GetAlbums(), (Texts{"X\xEF\xBF\xBDY\xEF\xBF\xBD"}));
    EXPECT_EQ(ipad.GetArtists(), (Texts{"Ärger ☃ 😀"}));
}

// Nothing is loaded here, so the lists must also work on a newly made object.
TEST_P(CategoryQueries, EmptyLibraryHasEmptyLists)
{
    TiPad ipad;
    EXPECT_EQ(ipad.GetSongCount(), 0);
    EXPECT_TRUE(ipad.GetAlbums().empty());
    EXPECT_TRUE(ipad.GetFileTypes().empty());
    EXPECT_TRUE(ipad.GetPlaylistNames().empty());
}

// Each query test runs once for each locale and must give the same order every time.
INSTANTIATE_TEST_SUITE_P(Locales, CategoryQueries, testing::Values("C", "en_US", "de_DE"));

} // namespace

/*
 * Checks the library's reader against databases produced by libgpod instead of by the test
 * builder. A helper assembles the song in memory, lets libgpod write it to a temporary file and
 * hands back the file's bytes. The test loads those bytes into a fresh TiPad, once as written and
 * once compressed, and compares the texts and details it reads with the values that went in.
 */
#include "library/iPadcomponent.h"
#include "support/DatabaseBuilder.h"
#include "support/TempFolder.h"

#include <gpod/itdb.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// A one-song database that libgpod's itdb_write_file writes with every
// detail set to a value unlike the others, so that a field read at a wrong
// place shows.
testsupport::Bytes GpodDatabaseWithEveryDetail(const std::filesystem::path &file, time_t added)
{
    Itdb_iTunesDB *db = itdb_new();
    Itdb_Playlist *master = itdb_playlist_new("iPad", FALSE);
    // libgpod takes the first playlist of a database as its master, so this one is marked and
    // added before the track.
    itdb_playlist_set_mpl(master);
    itdb_playlist_add(db, master, -1);
    Itdb_Track *track = itdb_track_new();
    // The track owns its strings and they are later released with g_free, so the literals have to
    // be copied.
    track->title = g_strdup("Title");
    track->ipod_path = g_strdup(":iPod_Control:Music:F01:ABCD.mp3");
    track->albumartist = g_strdup("Älbum Artist");
    track->compilation = 1;
    // A rating step is 20, so four stars are stored as 80, the value expected below.
    track->rating = 4 * ITDB_RATING_STEP;
    track->size = 7'340'033;
    track->tracklen = 245'123;
    track->track_nr = 3;
    track->tracks = 12;
    track->year = 1999;
    track->bitrate = 320;
    track->samplerate = 44'100;
    track->playcount = 17;
    track->cd_nr = 2;
    track->cds = 5;
    track->time_added = added;
    track->dbid = 1;
    itdb_track_add(db, track, -1);
    itdb_playlist_add_track(master, track, -1);
    GError *error = nullptr;
    const bool written = itdb_write_file(db, file.c_str(), &error);
    if (error)
        g_error_free(error);
    // The database owns the track and the playlist once they are added; this one call frees them
    // too.
    itdb_free(db);
    // An ASSERT macro cannot be used in a function that returns a value, so the failure is only
    // recorded here and the caller asserts that the bytes are not empty.
    EXPECT_TRUE(written);
    std::ifstream in(file, std::ios::binary);
    return testsupport::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// libgpod keeps the date added as Unix time and writes it in the record's
// 1904 clock; both forms of the database give the same song.
TEST(GpodWritten, EveryDetailIsReadFromWhereLibgpodWritesIt)
{
    testsupport::TempFolder folder;
    const time_t added = 1'400'000'000; // 2014-05-13 16:53:20 UTC
    const testsupport::Bytes plain = GpodDatabaseWithEveryDetail(folder / "iTunesDB", added);
    ASSERT_FALSE(plain.empty());
    // The date is the Unix time plus the seconds from 1904 to 1970. The sum, 3,482,844,800, is too
    // large for a signed 32-bit number but fits an unsigned one.
    const TrackDetails expected{.FileSize = 7'340'033, .DurationMs = 245'123, .TrackNumber = 3, .TrackCount = 12,
                                .DiscNumber = 2, .DiscCount = 5, .Year = 1999, .BitRate = 320, .PlayCount = 17,
                                .DateAdded = 1'400'000'000u + 2'082'844'800u, .Rating = 80, .Compilation = true};
    struct Form {
        const char *name;
        bool compressed;
    } const forms[] = {{"plain", false}, {"compressed", true}};
    for (const Form &form : forms) {
        SCOPED_TRACE(form.name);
        TiPad ipad;
        if (form.compressed)
            ipad.LoadCompressedDatabaseBytes(testsupport::compress(plain));
        else
            ipad.LoadDatabaseBytes(plain);
        ASSERT_EQ(ipad.GetSongCount(), 1);
        const TSong song = ipad.GetSong(0);
        EXPECT_EQ(song.Title, u"Title");
        EXPECT_EQ(song.AlbumArtist, u"Älbum Artist");
        EXPECT_EQ(song.Details, expected);
    }
}

} // namespace

// Writes small seed databases for the fuzz targets:
//   make_fuzz_seeds PLAIN_DIR COMPRESSED_DIR MEDIA_LIBRARY_DIR
#include "support/DatabaseBuilder.h"
#include "support/MediaLibraryBuilder.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace testsupport;

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_fuzz_seeds PLAIN_DIR COMPRESSED_DIR MEDIA_LIBRARY_DIR\n");
        return 2;
    }
    // "List" holds the songs as 2, 1, the reverse of their order here, and the second playlist has
    // neither a name nor songs.
    const LibrarySpec sample{
        {{1, u"Song", u":iPod_Control:Music:F00:A.mp3", u"Album", u"Artist", u"Rock", u"MPEG audio file", u"c",
          u"EQ", u"Comp", u"Grp"},
         {2, u"Ünïcode ☃", u":iPod_Control:Music:F01:B.m4a", u"album", u"", u"", u""}},
        {{u"List", {2, 1}}, {u"", {}}}};
    // The playlists sit in a type-3 section with no type-2 one, so a load with
    // PlaylistSection::TypeTwo finds none, while TypeTwoElseThree falls back to them.
    const Bytes quirks = database(
        {section(1, trackList({track(5, {stringObject(1, u"T"), plainObject(52, 1025), stringObject(3, u"A")}),
                               track(6, {stringObject(1, u"abcd", {{28, 7}}), stringObject(9, u"x")})})),
         section(25, Bytes(32, 0)),
         section(3, playlistList({playlist(u"M", {playlistItem(5)}, true),
                                  playlist(std::nullopt, {playlistItem(6, false), playlistItem(5)})}))});

    const std::pair<const char *, Bytes> seeds[] = {{"sample", plainDatabase(sample)}, {"quirks", quirks}};
    // Each image is written twice under one name, as is and compressed, so both loaders start from
    // the same content.
    for (const auto &[name, plain] : seeds) {
        writeFile(std::string(argv[1]) + "/" + name, plain);
        writeFile(std::string(argv[2]) + "/" + name, compress(plain));
    }

    // A current iPad's library with all in the database file, none in a -wal.
    for (const MemberForm form : {MemberForm::Rows, MemberForm::PackedPids}) {
        const std::filesystem::path file = std::string(argv[3]) + (form == MemberForm::Rows ? "/rows" : "/packed");
        {
            // The inner scope destroys the builder before the files beside its database are
            // removed.
            MediaLibraryBuilder builder(file, form);
            builder.add(ModernItem{.pid = -7, .title = "Song", .fileName = "A.mp3", .album = "Album",
                                   .artist = "Artist", .folder = "F00", .kind = "MPEG audio file"});
            builder.add(ModernItem{.pid = 9, .title = "Ünïcode ☃", .fileName = "B.m4a", .folder = "F01"});
            // Item 9 is listed twice, so a repeated song is seeded along with the negative pid -7.
            builder.add(ModernContainer{.pid = 3, .name = "List", .items = {9, -7, 9}});
            builder.setMasterContainer(3);
            // Moves what the -wal still holds into the database file; otherwise removing the -wal
            // below could lose rows.
            builder.checkpoint();
        }
        for (const char *suffix : {"-wal", "-shm"})
            std::filesystem::remove(file.string() + suffix);
    }
    return 0;
}

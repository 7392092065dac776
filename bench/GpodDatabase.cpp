/*
 * Builds a music database of a given number of songs through libgpod and keeps it on disk for
 * later runs. GpodDatabase returns a file already present, and otherwise has Write create one
 * under a temporary name and renames it. Write makes the tracks first, links them into the
 * database and its master playlist, then fills the other playlists from the same tracks. One
 * seeded generator serves all of it, so the order of the draws is part of the result.
 */
#include "GpodDatabase.h"

#include <gpod/itdb.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Raise when the songs or playlists change, so that no stale file is reused.
constexpr int kGeneratorVersion = 1;

// Names of realistic length, some with accents, CJK or emoji; the same
// number always gives the same name.
std::string Name(const char *kind, int number)
{
    static const char *const flavours[] = {"", " (Remastered)", " — Live in München", " 東京の夜",
                                           " feat. Beyoncé", " 😀", " and the Orchestra", ""};
    return std::string(kind) + " " + std::to_string(number) + flavours[number % std::size(flavours)];
}

// The track owns its strings, so the old one is freed and a GLib copy stored; g_free accepts the
// null of a field not yet set.
void Set(gchar *&field, const std::string &text)
{
    g_free(field);
    field = g_strdup(text.c_str());
}

Itdb_Track *MakeTrack(std::mt19937 &random, int number)
{
    static const char *const fileTypes[] = {"MPEG audio file", "AAC audio file", "Apple Lossless audio file",
                                            "Purchased AAC audio file", "WAV audio file"};
    static const char *const genres[] = {"Rock", "Pop",      "Jazz",    "Classical", "Hip-Hop", "Electronic",
                                         "Folk", "Soundtrack", "Country", "Metal",     "Blues",   "Reggae"};
    Itdb_Track *track = itdb_track_new();
    // Album, artist and composer hang together: album 3500 gives artist 500 and, where one is set,
    // composer 0.
    const int album = static_cast<int>(random() % 8000);
    Set(track->title, Name("Song title number", number));
    Set(track->ipod_path, ":iPod_Control:Music:F" + std::to_string(number % 50) + ":"
                              + std::to_string(random() % 100000) + ".mp3");
    Set(track->album, Name("Album", album));
    Set(track->artist, Name("Artist", album % 3000));
    Set(track->genre, genres[random() % std::size(genres)]);
    Set(track->filetype, fileTypes[random() % std::size(fileTypes)]);
    if (random() % 4 == 0)
        Set(track->comment, "Ripped from CD, 256 kbps");
    if (random() % 3 == 0)
        Set(track->composer, Name("Composer", album % 500));
    if (random() % 20 == 0)
        Set(track->grouping, "Favourites");
    track->dbid = static_cast<guint64>(number) + 1; // unique, so libgpod need not search for one
    // Milliseconds, from 120,000 to 419,999.
    track->tracklen = 120'000 + static_cast<gint32>(random() % 300'000);
    track->bitrate = 256;
    track->samplerate = 44100;
    // 256 kbit/s is 32 bytes per millisecond, so size agrees with bitrate and length: 120,000 ms
    // gives 3,840,000 bytes.
    track->size = static_cast<guint32>(track->tracklen) * 32;
    track->track_nr = 1 + number % 14;
    track->year = 1960 + static_cast<gint32>(random() % 65);
    track->mediatype = ITDB_MEDIATYPE_AUDIO;
    return track;
}

void Write(const std::filesystem::path &file, int songs)
{
    std::mt19937 random(2024);
    Itdb_iTunesDB *db = itdb_new();
    Itdb_Playlist *master = itdb_playlist_new("iPad", FALSE);
    // Marked as master and added before the other playlists, so it stands first in the database.
    itdb_playlist_set_mpl(master);
    itdb_playlist_add(db, master, -1);

    std::vector<Itdb_Track *> tracks;
    for (int i = 0; i < songs; ++i)
        tracks.push_back(MakeTrack(random, i));
    // Prepending in reverse keeps both lists in song order without walking them.
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) {
        itdb_track_add(db, *it, 0);
        itdb_playlist_add_track(master, *it, 0);
    }

    const int playlists = 8 + songs / 4000;
    // For 100,000 songs there are 33 playlists and the cap of 3000 applies, giving 10 to 3009
    // entries; for 300 songs there are 8, with 10 to 109. The lower bound of 1 keeps the modulo
    // below from dividing by zero when songs is under 3.
    const int largest = std::clamp(songs / 3, 1, 3000);
    for (int p = 0; p < playlists; ++p) {
        Itdb_Playlist *playlist = itdb_playlist_new(Name("Playlist", p).c_str(), FALSE);
        itdb_playlist_add(db, playlist, -1);
        const int size = 10 + static_cast<int>(random() % static_cast<unsigned>(largest));
        // Songs are drawn with repetition, so a playlist can be longer than the library. There
        // must be at least one track to draw from.
        for (int j = 0; j < size; ++j)
            itdb_playlist_add_track(playlist, tracks[random() % tracks.size()], 0);
    }

    GError *error = nullptr;
    const bool written = itdb_write_file(db, file.c_str(), &error);
    // The message is copied out because the error is freed before the throw.
    const std::string reason = error ? error->message : "unknown error";
    if (error)
        g_error_free(error);
    // Frees the tracks and playlists added to db as well, and happens before the throw so that a
    // failed write does not leak them.
    itdb_free(db);
    if (!written)
        throw std::runtime_error("libgpod cannot write " + file.string() + ": " + reason);
}

} // namespace

std::filesystem::path GpodDatabase(const std::filesystem::path &folder, int songs)
{
    // Count and generator version are both in the name, as in gpod-1000-v1.itdb, so raising the
    // version makes older files miss the lookup below.
    const auto file = folder / ("gpod-" + std::to_string(songs) + "-v" + std::to_string(kGeneratorVersion) + ".itdb");
    if (std::filesystem::exists(file))
        return file;
    std::filesystem::create_directories(folder);
    // Written aside and renamed, so that an interrupted run leaves no half file.
    const auto partial = folder / (file.filename().string() + ".partial");
    Write(partial, songs);
    // Both names are in one folder, so the rename stays within one file system. It is not reached
    // when Write throws, and the final name then does not appear.
    std::filesystem::rename(partial, file);
    return file;
}

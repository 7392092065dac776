#pragma once

#include "LoadErrors.h"
#include "TrackDetails.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace library {
struct ParsedLibrary;
}

// One song of the device's music database. The texts are the database's
// UTF-16 strings, unchanged; a field whose data object is missing is empty.
struct TSong {
    std::u16string Title;
    std::u16string Location; // the file on the device; path components separated by colons
    std::u16string SizeText; // no reader fills it
    std::u16string Album;
    std::u16string Artist;
    std::u16string Genre;
    std::u16string FileType;
    std::u16string Comment;
    std::u16string EQSetting;
    std::u16string Composer;
    std::u16string Grouping;
    std::u16string AlbumArtist;
    std::int32_t SongId = 0;
    TrackDetails Details;

    bool operator==(const TSong &) const = default;
};

// One playlist other than the master playlist.
struct Tplaylist {
    std::string Name;                // 8-bit (UTF-8) text; empty without a title
    std::vector<std::int32_t> Items; // the SongId of each entry, in playlist order

    bool operator==(const Tplaylist &) const = default;
};

// The music library of the attached iPad: the songs and playlists of the
// local copy of the device's music database, in database order.
//
// Threading: none of its own; create, load and query it on one thread.
// Ownership: owns its songs and playlists. Every query returns an independent
// copy, so callers cannot change the library through what they receive; the
// span views are read-only and end with the next load.
// A load either replaces the whole library or, when it finds no data or
// throws, leaves it exactly as it was.
class TiPad {
public:
    // The folder in which the connector leaves its copies of the database.
    void SetDataFolder(std::string folder);

    // Rebuild the library from DataFolder + "idba.ant" (plain form). A missing
    // or empty file changes nothing. Throws TFileOpenError (naming the file)
    // when the file exists but cannot be read.
    void LoadDatabase();
    // Rebuild the library from DataFolder + "icdba.ant" (compressed form).
    // As LoadDatabase; also throws TDecompressionError ("error") when the
    // file cannot be inflated.
    void LoadCompressedDatabase();

    // The same loads from a file of any name. Return false when the file is
    // missing or empty (library unchanged).
    bool LoadDatabaseFile(const std::filesystem::path &file);
    bool LoadCompressedDatabaseFile(const std::filesystem::path &file);

    // The same loads from bytes in memory; no bytes change nothing.
    void LoadDatabaseBytes(std::span<const std::uint8_t> bytes);
    void LoadCompressedDatabaseBytes(std::span<const std::uint8_t> bytes);

    std::int32_t GetSongCount() const;
    // The songs the last load left out to keep its memory within bounds
    // (say it with SongsLeftOutNote); 0 when it kept them all.
    std::size_t GetSongsLeftOut() const { return SongsLeftOut; }
    // Throws std::out_of_range for an index outside 0 .. GetSongCount() - 1.
    TSong GetSong(std::int32_t index) const;
    // Copies the last song in library order whose SongId is id into song and
    // returns true; without such a song, song is left as it was.
    bool FindSongById(std::int32_t id, TSong &song) const;

    // Sorted in the system locale's case-insensitive order; texts that
    // compare equal appear once, spelled as the first one in library order.
    std::vector<std::string> GetAlbums() const;       // non-empty albums
    std::vector<std::string> GetArtists() const;      // non-empty artists
    std::vector<std::string> GetFileTypes() const;    // the empty file type included
    std::vector<std::string> GetPlaylistNames() const; // empty names included

    std::int32_t GetPlaylistCount() const;
    // Read-only views of the whole library in database order, for views and
    // filters that must not copy 100,000 songs. Valid until the next load.
    std::span<const TSong> GetSongs() const { return Songs; }
    std::span<const Tplaylist> GetPlaylists() const { return Playlists; }
    // Throws std::out_of_range for an index outside 0 .. GetPlaylistCount() - 1.
    Tplaylist GetPlaylist(std::int32_t index) const;

private:
    void Adopt(library::ParsedLibrary &&parsed);
    std::vector<std::string> CategoryOf(std::u16string TSong::*field, bool skipEmpty) const;

    std::string DataFolder;
    std::vector<TSong> Songs;
    std::vector<Tplaylist> Playlists;
    std::size_t SongsLeftOut = 0;
};

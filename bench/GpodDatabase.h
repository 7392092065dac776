#pragma once

#include <filesystem>

// A music database written by libgpod's own writer (itdb_write_file), as a
// device that libgpod synced would hold it: every song in the master
// playlist, and a few dozen playlists of ten to a few thousand songs. The same
// count always gives the same file.
//
// libgpod's writer takes time quadratic in the songs of the master playlist
// (about a minute for 100,000), so the file is kept in folder and reused
// when a previous run left it there. Returns its path; throws
// std::runtime_error when libgpod cannot write it. Not thread-safe (libgpod).
std::filesystem::path GpodDatabase(const std::filesystem::path &folder, int songs);

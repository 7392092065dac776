#pragma once

#include <string>
#include <vector>

#include "support/DatabaseBuilder.h"

// The music of the demo iPad: a few hundred songs by a dozen artists, with
// accents, Japanese, Korean and Cyrillic texts, titles that repeat, titles
// with characters a file name cannot hold, artists that differ only in case,
// three file types and several playlists. Fixed, so every demo looks alike.
namespace demo {

struct MediaFile {
    std::string devicePath; // "/iTunes_Control/Music/F07/KQBD.wav"
    bool aiff = false;      // else WAVE
    double frequency = 440;
};

struct DemoLibrary {
    testsupport::LibrarySpec library;
    std::vector<MediaFile> files; // one per song, in song order
};

DemoLibrary makeDemoLibrary();

} // namespace demo

#pragma once

#include <string>
#include <string_view>

// The file type of a song, in the words of the classic database's file type
// field, told by its file name's extension alone: "MPEG audio file" for
// ".mp3", "AAC audio file" for ".m4a", "MPEG-4 video file" for ".m4v", and
// so on. An extension not in the table gives its letters in upper case and
// " file" ("FLAC file"); a name without one gives an empty text.
// Used where the library does not name the kind itself. Any thread.
std::string fileTypeOfName(std::string_view fileName);

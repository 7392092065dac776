#pragma once

// Where a copy run puts each song, relative to the folder the user chose, for
// each copy layout. Texts are 8-bit (the locale's UTF-8). Pure functions; any
// thread.

#include "CopySettings.h"
#include "library/iPadcomponent.h"

#include <string>
#include <string_view>

namespace core {

// One path component that FAT, exFAT and NTFS accept as well as Linux:
// CleanFileName's text without control characters (U+0000..U+001F, U+007F)
// and without leading or trailing blanks and dots, cut to kMaxFileNameBytes
// at a character boundary (and trimmed again after the cut). May be empty.
std::string CleanPathComponent(std::string_view text);

// name, unless Windows would open it as a device (CON, PRN, AUX, NUL, COM0
// to COM9, LPT0 to LPT9, in any case, whatever follows a dot): then name
// with "_" after the device's name ("Aux.mp3" gives "Aux_.mp3"), still
// within kMaxFileNameBytes. name is a cleaned component.
std::string AvoidDeviceName(std::string name);

// The file name the title layout gives a song of this title (as the grid
// shows it) and device location: the title without CleanFileName's
// characters, without control characters and without leading dots (which
// hide a file) or trailing blanks and dots (which Windows drops), then the
// location's extension, cleaned as a component. Other characters, leading
// blanks among them, stay. A title that leaves nothing gives the device
// file's own name ("EZPV" of ":iTunes_Control:Music:F01:EZPV.m3u8") cleaned
// the same way, or else "Unknown Title". A long name loses the end of its
// title and keeps its extension; a device's name gets AvoidDeviceName's "_".
std::string TitleFileName(std::string_view title, std::string_view location);

// The copy of song relative to the destination folder, components separated
// by "/", ending in the extension of the song's location. title is the
// song's title as the grid shows it.
//  Title:       TitleFileName's name.
//  ArtistAlbum: "<artist>/<album>/<NN title>.ext". The artist is the album
//               artist, else the artist, else "Unknown Artist"; compilations
//               go under "Various Artists". The album is "Unknown Album"
//               without one. NN is the track number, at least two digits,
//               and "D-NN" on an album of several discs; it is left out
//               without a track number. A title that cleans to nothing
//               leaves "NN.ext", or "Unknown Title.ext" without a number.
//               Every component is cleaned by CleanPathComponent (the
//               extension too) and kept from AvoidDeviceName's names; a long
//               file name loses the end of its title and keeps its extension.
std::string SongRelativePath(const TSong &song, std::string_view title, TCopyLayout layout);

} // namespace core

#pragma once

#include "library/iPadcomponent.h"

#include <ostream>

// The text form of a loaded library: one line per song in library order
// (SongId, Title, Location, Album, Artist, Genre, FileType, Comment,
// EQSetting, Composer, Grouping), then one line per playlist ("PL", Name,
// item ids joined by commas); fields separated by tabs, UTF-8, with
// backslash, tab, newline and carriage return written as \\, \t, \n, \r.
// With details, each song line goes on with AlbumArtist, Compilation (0 or
// 1), TrackNumber, TrackCount, DiscNumber, DiscCount, Year, DurationMs,
// FileSize, BitRate, DateAdded (UTC, YYYY-MM-DDTHH:MM:SSZ; empty when
// unknown), Rating and PlayCount.
// Written to out in blocks of a megabyte. Runs on the thread that owns
// ipad; out belongs to the caller.
void WriteLibraryDump(const TiPad &ipad, std::ostream &out, bool details = false);

// A known device time (seconds since 1904) as YYYY-MM-DDTHH:MM:SSZ.
std::string DeviceTimeText(std::uint32_t deviceTime);

#pragma once

#include "controls/StringGridRows.h"
#include "library/iPadcomponent.h"

#include <functional>
#include <span>

// The rows of the song grid: a row's key is the index of its song in the
// library, and its cells are read from the song where it lies, never copied.
// Columns: 0 the row picture, 1 Title, 2 SizeText, 3 Album, 4 Artist,
// 5 Genre, 6 FileType, 7 Comment, 8 EQSetting, 9 Composer, 10 Grouping,
// 11 SongId in decimal; then the detail columns, made from the song's
// numbers and sorted by them: 12 Time ("4:03", "1:15:03"), 13 Track ("3",
// "3/12"), 14 Year, 15 Size ("4.7 MB"), each empty where the number is
// unknown (0).
// Threading: UI thread only. Ownership: owns its picture; reads the songs
// through songs() at every call, so a new library is seen at once and a key
// beyond the current songs reads as a blank row.
class TSongGridRows : public TStringGridRows {
public:
    static constexpr int kTitleColumn = 1;
    static constexpr int kSongIdColumn = 11;
    static constexpr int kTimeColumn = 12;
    static constexpr int kTrackColumn = 13;
    static constexpr int kYearColumn = 14;
    static constexpr int kSizeColumn = 15;
    // Columns 0 to 11, whose widths the settings file lists as it always did.
    static constexpr int kFirstDetailColumn = kTimeColumn;
    static constexpr int kColumnCount = 16;

    TSongGridRows(std::function<std::span<const TSong>()> songs, QPixmap picture);

    QStringView CellText(std::int32_t key, int column, QString &scratch) const override;
    QPixmap CellPicture(std::int32_t key, int column) const override;
    bool SortsByNumber(int column) const override { return column >= kFirstDetailColumn && column < kColumnCount; }
    // Track sorts by track number, then disc number.
    std::uint64_t CellNumber(std::int32_t key, int column) const override;

private:
    const TSong *SongAt(std::int32_t key) const;

    std::function<std::span<const TSong>()> Songs;
    QPixmap Picture;
};

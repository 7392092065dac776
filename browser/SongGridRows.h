#pragma once

#include "controls/StringGridRows.h"
#include "library/iPadcomponent.h"

#include <functional>
#include <span>

// The rows of the song grid: a row's key is the index of its song in the
// library, and its cells are read from the song where it lies, never copied.
// Columns: 0 the row picture, 1 Title, 2 SizeText, 3 Album, 4 Artist,
// 5 Genre, 6 FileType, 7 Comment, 8 EQSetting, 9 Composer, 10 Grouping,
// 11 SongId in decimal.
// Threading: UI thread only. Ownership: owns its picture; reads the songs
// through songs() at every call, so a new library is seen at once and a key
// beyond the current songs reads as a blank row.
class TSongGridRows : public TStringGridRows {
public:
    static constexpr int kColumnCount = 12;
    static constexpr int kTitleColumn = 1;
    static constexpr int kSongIdColumn = 11;

    TSongGridRows(std::function<std::span<const TSong>()> songs, QPixmap picture);

    QStringView CellText(std::int32_t key, int column, QString &scratch) const override;
    QPixmap CellPicture(std::int32_t key, int column) const override;

private:
    const TSong *SongAt(std::int32_t key) const;

    std::function<std::span<const TSong>()> Songs;
    QPixmap Picture;
};

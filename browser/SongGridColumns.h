#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "SongGridRows.h"
#include "TextIds.h"

namespace platform {
class ProfileFile;
}

// The detail columns of the song grid that a person shows and hides from the
// menu of the grid's header: whether each is shown and the width it had,
// kept in their own section of the settings file, so that the widths of
// columns 0 to 11 stay as they always were:
//   [SongColumns]
//   Time=1        ; 1 shown, 0 hidden
//   TimeWidth=56  ; its width: while shown, or when it was last shown
// Without the section every column is hidden at its default width; a width
// that is no number, or none a column can have, gives the default too.
// Threading: UI thread only. Ownership: plain values.
class TSongGridColumns {
public:
    struct Column {
        int column; // in the song grid
        LngText heading;
        std::string_view key; // of the shown switch; the width's key adds "Width"
        int defaultWidth;
    };
    static constexpr std::array<Column, 4> kColumns{{
        {TSongGridRows::kTimeColumn, text::TimeHeading, "Time", 56},
        {TSongGridRows::kTrackColumn, text::TrackHeading, "Track", 48},
        {TSongGridRows::kYearColumn, text::YearHeading, "Year", 40},
        {TSongGridRows::kSizeColumn, text::SizeHeading, "Size", 60},
    }};
    static constexpr std::string_view kSection = "SongColumns";
    // The widths a saved one may have; others give the default.
    static constexpr int kNarrowest = 8;
    static constexpr int kWidest = 2000;

    TSongGridColumns();

    void Read(const platform::ProfileFile &settings);
    // False when the file could not be written.
    bool Write(platform::ProfileFile &settings) const;

    // For the columns of kColumns; any other column is never shown.
    bool Shown(int column) const;
    void SetShown(int column, bool shown);
    bool AnyShown() const;
    int Width(int column) const;
    // A width outside kNarrowest to kWidest changes nothing.
    void SetWidth(int column, int width);

private:
    struct State {
        bool shown = false;
        int width = 0;
    };
    // The column's place in kColumns.
    static std::optional<std::size_t> IndexOf(int column);

    std::array<State, kColumns.size()> States;
};

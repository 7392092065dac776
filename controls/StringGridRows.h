#pragma once

#include <QPixmap>
#include <QString>
#include <QStringView>

#include <cstdint>

// The cells of grid rows whose texts live elsewhere (the song library): the
// grid keeps one key per row and asks for a cell's text only when it paints,
// sorts or is read, so a 100,000-row grid copies no texts.
// Threading: called on the grid's (UI) thread. Ownership: the grid does not
// own its source; the owner keeps it alive while the grid uses it.
class TStringGridRows {
public:
    virtual ~TStringGridRows() = default;

    // The text of one cell of the row with key. A source that keeps the text
    // returns a view of it; one that builds it (a number) puts it into scratch
    // and returns a view of that. The view is read at once, never kept.
    virtual QStringView CellText(std::int32_t key, int column, QString &scratch) const = 0;
    // The picture of a cell; none by default.
    virtual QPixmap CellPicture(std::int32_t /*key*/, int /*column*/) const { return {}; }
    // Whether a column sorts by its cells' numbers (CellNumber) rather than by
    // their texts: "10:00" after "9:00", "1.2 MB" after "900 kB".
    virtual bool SortsByNumber(int /*column*/) const { return false; }
    // The number a cell of such a column sorts by; unknown values should give
    // the smallest, as their empty texts would.
    virtual std::uint64_t CellNumber(std::int32_t /*key*/, int /*column*/) const { return 0; }
};

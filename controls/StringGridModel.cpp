/*
 * Keeps a grid's rows as a vector of keys and looks up a cell's text or picture when asked,
 * through Source if there is one and otherwise in OwnTexts. Edits to sizes and texts signal the
 * views, except while UpdateDepth shows an open batch, whose closing reset covers them. Sorting
 * first works out an order of row numbers, from collation keys or from numbers, then moves the
 * keys and the persistent indexes together. A key has meaning just for the store it came from, so
 * changing or emptying the store blanks every row.
 */
#include "StringGridModel.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <compare>
#include <numeric>

TStringGridModel::TStringGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void TStringGridModel::BeginUpdate()
{
    // Batches nest: the outermost call starts the reset and inner calls just deepen the count,
    // because Qt expects one begin for one end.
    if (UpdateDepth++ == 0)
        beginResetModel();
}

void TStringGridModel::EndUpdate()
{
    // An EndUpdate without a BeginUpdate is ignored, so the depth never falls below 0.
    if (UpdateDepth > 0 && --UpdateDepth == 0)
        endResetModel();
}

void TStringGridModel::SetRowSource(const TStringGridRows *source)
{
    BeginUpdate();
    Source = source;
    // Old keys would be taken for keys of the new source, or for indexes into texts that are gone.
    // The number of rows stays as it was.
    std::fill(Keys.begin(), Keys.end(), kBlankRow);
    OwnTexts.clear();
    EndUpdate();
}

void TStringGridModel::AppendSourcedRow(std::int32_t key)
{
    // Without a source a key is an index into OwnTexts, so a foreign key must not get in here.
    if (!Source)
        return;
    const int row = static_cast<int>(Keys.size());
    if (!Quiet())
        beginInsertRows({}, row, row);
    Keys.push_back(key);
    if (!Quiet())
        endInsertRows();
}

void TStringGridModel::SetColumnCount(int count)
{
    count = std::max(count, 0);
    if (count == Columns)
        return;
    // Taken before Columns changes, because the end call must match the begin call. Going from 3
    // to 5 columns announces columns 3 to 4 as inserted; going from 5 to 3 announces 3 to 4 as
    // removed.
    const bool grows = count > Columns;
    if (!Quiet()) {
        if (grows)
            beginInsertColumns({}, Columns, count - 1);
        else
            beginRemoveColumns({}, count, Columns - 1);
    }
    Columns = count;
    // CellView and SetCellText index these rows by column without a length check, so each must
    // stay exactly Columns long.
    for (auto &texts : OwnTexts)
        texts.resize(static_cast<std::size_t>(count));
    if (Headers.size() > count)
        Headers.resize(count);
    if (!Quiet()) {
        if (grows)
            endInsertColumns();
        else
            endRemoveColumns();
    }
}

void TStringGridModel::SetRowCount(int count)
{
    count = std::max(count, 0);
    const int rows = static_cast<int>(Keys.size());
    if (count == rows)
        return;
    if (!Quiet()) {
        if (count > rows)
            beginInsertRows({}, rows, count - 1);
        else
            beginRemoveRows({}, count, rows - 1);
    }
    // New rows own no texts until something is written to them. Rows cut off leave their texts in
    // OwnTexts, because the other keys are positions in it and must not shift.
    Keys.resize(static_cast<std::size_t>(count), kBlankRow);
    if (!Quiet()) {
        if (count > rows)
            endInsertRows();
        else
            endRemoveRows();
    }
}

void TStringGridModel::ClearCells()
{
    BeginUpdate();
    std::fill(Keys.begin(), Keys.end(), kBlankRow);
    OwnTexts.clear();
    Headers.clear();
    EndUpdate();
}

// A row or column out of range and a blank row all give an empty view. The view may point into
// scratch, so the caller must keep scratch alive and unchanged while reading it.
QStringView TStringGridModel::CellView(int row, int column, QString &scratch) const
{
    if (row < 0 || row >= static_cast<int>(Keys.size()) || column < 0 || column >= Columns)
        return {};
    const std::int32_t key = Keys[static_cast<std::size_t>(row)];
    if (key == kBlankRow)
        return {};
    if (Source)
        return Source->CellText(key, column, scratch);
    return OwnTexts[static_cast<std::size_t>(key)][static_cast<std::size_t>(column)];
}

QString TStringGridModel::CellText(int row, int column) const
{
    QString scratch;
    return CellView(row, column, scratch).toString();
}

void TStringGridModel::SetCellText(int row, int column, const QString &text)
{
    if (Source || row < 0 || row >= static_cast<int>(Keys.size()) || column < 0 || column >= Columns)
        return;
    std::int32_t &key = Keys[static_cast<std::size_t>(row)];
    // The first text written to a blank row gives it a fresh entry at the end of OwnTexts. With
    // two entries in use the new key is 2, wherever the row stands in the grid.
    if (key == kBlankRow) {
        key = static_cast<std::int32_t>(OwnTexts.size());
        OwnTexts.emplace_back(static_cast<std::size_t>(Columns));
    }
    OwnTexts[static_cast<std::size_t>(key)][static_cast<std::size_t>(column)] = text;
    if (!Quiet()) {
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

void TStringGridModel::SetHeaderText(int column, const QString &text)
{
    if (column < 0 || column >= Columns)
        return;
    // The header list grows on the first write; until then HeaderText reads the missing entries as
    // empty.
    if (Headers.size() <= column)
        Headers.resize(Columns);
    Headers[column] = text;
    if (!Quiet())
        emit headerDataChanged(Qt::Horizontal, column, column);
}

void TStringGridModel::SetColumnAlignment(int column, Qt::Alignment alignment)
{
    if (column < 0)
        return;
    // Columns that do not exist yet are accepted too, so alignments can be set before the column
    // count. Gaps are filled with the default.
    if (Alignments.size() <= static_cast<std::size_t>(column))
        Alignments.resize(static_cast<std::size_t>(column) + 1, Qt::AlignLeft | Qt::AlignVCenter);
    Alignments[static_cast<std::size_t>(column)] = alignment;
    if (!Quiet() && column < Columns) {
        emit headerDataChanged(Qt::Horizontal, column, column);
        if (!Keys.empty())
            emit dataChanged(index(0, column), index(static_cast<int>(Keys.size()) - 1, column),
                             {Qt::TextAlignmentRole});
    }
}

Qt::Alignment TStringGridModel::ColumnAlignment(int column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= Alignments.size())
        return Qt::AlignLeft | Qt::AlignVCenter;
    return Alignments[static_cast<std::size_t>(column)];
}

int TStringGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Keys.size());
}

int TStringGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant TStringGridModel::data(const QModelIndex &index, int role) const
{
    // RowKey below indexes without a check, so an index that is invalid or out of range must be
    // turned away here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return static_cast<int>(ColumnAlignment(index.column()));
    case Qt::DecorationRole: {
        const std::int32_t key = RowKey(index.row());
        if (!Source || key == kBlankRow)
            return {};
        const QPixmap picture = Source->CellPicture(key, index.column());
        // An invalid QVariant tells the delegate that the cell has no decoration.
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    default:
        return {};
    }
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= Columns)
        return {};
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(ColumnAlignment(section));
    return role == Qt::DisplayRole ? QVariant(HeaderText(section)) : QVariant();
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TStringGridModel::sort(int column, Qt::SortOrder order)
{
    // Qt uses column -1 for "not sorted"; the rows then keep the order they have.
    if (column < 0 || column >= Columns || Keys.size() < 2)
        return;
    PutRowsInOrder(Source && Source->SortsByNumber(column) ? RowsByNumber(column, order)
                                                           : RowsByText(column, order));
}

namespace {

// Rows 0 to count - 1 in a stable order of compare(a, b), which is below,
// equal to or above 0 as row a comes before, with or after row b ascending.
template <class Compare>
std::vector<int> StableOrder(std::size_t count, Qt::SortOrder order, Compare compare)
{
    std::vector<int> sorted(count);
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const int less = compare(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
        // Descending swaps the test instead of reversing the finished list, so rows that compare
        // equal keep their current order in both directions.
        return order == Qt::AscendingOrder ? less < 0 : less > 0;
    });
    return sorted;
}

} // namespace

std::vector<int> TStringGridModel::RowsByText(int column, Qt::SortOrder order) const
{
    const std::size_t rows = Keys.size();
    // One collation key per row, made once: a sort of 100,000 rows compares
    // about two million times, and comparing keys is a byte comparison.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // In the C locale Qt compares ignoring case but keys the text as it is.
    const bool foldFirst = collator.locale().language() == QLocale::C;
    std::vector<QCollatorSortKey> keys;
    keys.reserve(rows);
    QString scratch;
    for (std::size_t row = 0; row < rows; ++row) {
        const QString text = CellView(static_cast<int>(row), column, scratch).toString();
        keys.push_back(collator.sortKey(foldFirst ? text.toCaseFolded() : text));
    }
    return StableOrder(rows, order, [&](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]); });
}

std::vector<int> TStringGridModel::RowsByNumber(int column, Qt::SortOrder order) const
{
    // Blank rows before every number, as their empty texts would sort.
    struct SortNumber {
        bool known;
        std::uint64_t number;
        // Members compare in the order they are declared: a blank row {false, 0} comes before a
        // real zero {true, 0}. In descending order the blank rows therefore come last.
        auto operator<=>(const SortNumber &) const = default;
    };
    const std::size_t rows = Keys.size();
    std::vector<SortNumber> numbers;
    numbers.reserve(rows);
    for (const std::int32_t key : Keys)
        numbers.push_back(key == kBlankRow ? SortNumber{false, 0} : SortNumber{true, Source->CellNumber(key, column)});
    return StableOrder(rows, order, [&](std::size_t a, std::size_t b) {
        const std::strong_ordering less = numbers[a] <=> numbers[b];
        return less < 0 ? -1 : less > 0 ? 1 : 0;
    });
}

void TStringGridModel::PutRowsInOrder(const std::vector<int> &sorted)
{
    const std::size_t rows = Keys.size();
    // This must be sent before anything moves: selection models react to it by storing their marks
    // as persistent indexes, which are then carried along below.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(rows);
    std::vector<std::int32_t> rowKeys(rows);
    for (std::size_t position = 0; position < rows; ++position) {
        // The order maps new to old, while the indexes need old to new. With sorted = {2, 0, 1},
        // old row 2 goes to position 0, so newRowOf becomes {1, 2, 0}.
        newRowOf[static_cast<std::size_t>(sorted[position])] = static_cast<int>(position);
        rowKeys[position] = Keys[static_cast<std::size_t>(sorted[position])];
    }
    Keys.swap(rowKeys);
    // Read after the signal above, so that indexes created in answer to it are in the list.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from)
        to.append(this->index(newRowOf[static_cast<std::size_t>(index.row())], index.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

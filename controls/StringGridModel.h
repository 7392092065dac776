#pragma once

#include "StringGridRows.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <vector>

// The table behind TITunesStringGrid: data rows only (the header row is the
// view's header). A row is one 32-bit key: for a grid with a row source, the
// key of the row in that source; otherwise an index into the model's own
// texts. Blank rows have no key. Sorting moves the keys, so every cell of a
// row, hidden ones included, moves with it.
// Threading: UI thread only. Ownership: owns its own texts, not the source.
class TStringGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr std::int32_t kBlankRow = -1;

    explicit TStringGridModel(QObject *parent = nullptr);

    // Between BeginUpdate and the matching EndUpdate, changes signal nothing;
    // the last EndUpdate resets the views once (marks and sort order go).
    void BeginUpdate();
    void EndUpdate();

    // Rows from a source instead of own texts; nullptr returns to own texts.
    // Either way every row becomes blank.
    void SetRowSource(const TStringGridRows *source);
    // Appends a row with the source's key (a grid with a source only).
    void AppendSourcedRow(std::int32_t key);
    std::int32_t RowKey(int row) const { return Keys[static_cast<std::size_t>(row)]; }

    void SetColumnCount(int count);
    // Grows with blank rows or cuts rows off the end.
    void SetRowCount(int count);
    // Makes every row blank and forgets all texts (header texts included).
    void ClearCells();

    // A view of a cell's text (see TStringGridRows::CellText for scratch).
    QStringView CellView(int row, int column, QString &scratch) const;
    QString CellText(int row, int column) const;
    // Writes a text into a grid without a source; ignored on a sourced grid.
    void SetCellText(int row, int column, const QString &text);
    void SetHeaderText(int column, const QString &text);
    QString HeaderText(int column) const { return column < Headers.size() ? Headers[column] : QString(); }
    // How the cells and the heading of a column align; left by default. A
    // column keeps its alignment while the column count shrinks and grows.
    void SetColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment ColumnAlignment(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Stable sort of whole rows by the column's texts in the locale's
    // case-insensitive order, or by the source's numbers where it says so;
    // blank rows come first. Persistent indexes (the view's marks) follow.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    bool Quiet() const { return UpdateDepth > 0; }
    // The rows in the column's order, ties as they stand (new position -> old row).
    std::vector<int> RowsByText(int column, Qt::SortOrder order) const;
    std::vector<int> RowsByNumber(int column, Qt::SortOrder order) const;
    // Moves the rows into that order, and the persistent indexes with them.
    void PutRowsInOrder(const std::vector<int> &sorted);

    int Columns = 0;
    std::vector<std::int32_t> Keys;
    std::vector<std::vector<QString>> OwnTexts; // indexed by key, grids without a source
    QStringList Headers;
    std::vector<Qt::Alignment> Alignments; // by column; grows as alignments are set
    const TStringGridRows *Source = nullptr;
    int UpdateDepth = 0;
};

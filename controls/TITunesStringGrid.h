#pragma once

#include "StringGridModel.h"

#include <QTableView>

#include <functional>
#include <vector>

// The string grid of the song grid, the category lists and the report list:
// columns and rows with widths and one uniform row height, cells read and
// written, one fixed header row or none, per-row marks, pictures in cells,
// banded rows, sorting by a header click with an indicator, user column
// sizing, and the events the windows handle.
//
// Rows are numbered as the windows count them: with a fixed header row, row 0
// is the header and the data rows start at 1. Underneath, a TStringGridModel
// shown by this QTableView: a refill inside BeginUpdate/EndUpdate resets the
// view once. Marks are the view's selection of whole rows; sorting moves
// whole rows and their marks.
// Threading: UI thread only. Ownership: owns its model; not its row source.
class TITunesStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit TITunesStringGrid(QWidget *parent = nullptr);

    TStringGridModel *Model() const { return GridModel; }

    // --- Shape
    int ColCount() const { return GridModel->columnCount(); }
    void SetColCount(int count);
    // The row count, the fixed header row included.
    int RowCount() const { return GridModel->rowCount() + FixedRowCount; }
    void SetRowCount(int count);
    int FixedRows() const { return FixedRowCount; }
    // 1: a header row that does not scroll; 0: none.
    void SetFixedRows(int count);
    int ColWidth(int column) const;
    // Width 0 hides the column.
    void SetColWidth(int column, int width);
    // How a column's cells and heading align (Qt::AlignRight for numbers);
    // kept while the column count changes.
    void SetColAlignment(int column, Qt::Alignment alignment) { GridModel->SetColumnAlignment(column, alignment); }
    // Every row, the header row included, has this height.
    int RowHeight() const;
    void SetRowHeight(int height);

    // --- Cells
    QString Cell(int column, int row) const;
    // Whether a cell holds no text, read without copying it.
    bool CellEmpty(int column, int row) const;
    // A header cell, or a data cell of a grid without a row source.
    void SetCell(int column, int row, const QString &text);
    // Every cell empty, the rows kept.
    void ClearCells() { GridModel->ClearCells(); }
    // Rows read from source (nullptr: the grid's own texts); the rows go.
    void SetRowSource(const TStringGridRows *source) { GridModel->SetRowSource(source); }
    // Appends a data row with a key of the row source.
    void AddSourcedRow(std::int32_t key) { GridModel->AppendSourcedRow(key); }
    // The source key of a data row; TStringGridModel::kBlankRow for a blank row.
    std::int32_t RowKey(int row) const;
    // Changes between these two reach the view as one reset.
    void BeginUpdate() { GridModel->BeginUpdate(); }
    void EndUpdate() { GridModel->EndUpdate(); }

    // --- Marks (data rows only; header rows are never marked)
    bool RowSelected(int row) const;
    void SetRowSelected(int row, bool marked);
    // Marks or unmarks rows first..last; the other marks stay.
    void SetRowsSelected(int first, int last, bool marked);
    // Flips the marks of rows first..last.
    void InvertRowsSelected(int first, int last);
    // The marked rows in grid order (top to bottom as shown).
    std::vector<int> SelectedRows() const;
    // The row under a point of the viewport, or -1.
    int RowAtPoint(QPoint viewportPoint) const;

    // --- Sorting: a header click sorts by its column (ascending first,
    // then flipping) when sorting is on and CanSort allows it. A refill
    // clears the indicator.
    void SetSortable(bool sortable) { Sortable = sortable; }
    void SetCanSort(std::function<bool(int column)> canSort) { CanSort = std::move(canSort); }
    void SortByColumn(int column, Qt::SortOrder order);

    // --- Menus: the grid asks for its menu through customContextMenuRequested,
    // from the header row too, unless the header has a menu of its own: then
    // a right click there asks through HeaderMenuRequested.
    void SetHeaderHasOwnMenu(bool own) { HeaderHasOwnMenu = own; }

    // --- Look
    void SetBandColors(const QColor &first, const QColor &second);
    void SetMarkColors(const QColor &background, const QColor &text);
    void SetHeaderLook(const QColor &face, const QFont &font);

signals:
    // The left button went down over the grid, before the marks change.
    void Click();
    void MouseUp(QMouseEvent *event);
    // A key went down. Ctrl+A is not acted on by the grid itself: its owner decides.
    void KeyDown(QKeyEvent *event);
    void KeyUp(QKeyEvent *event);
    // The right button went down on a cell (row -1 outside the rows; row 0
    // is the header row when there is one). The grid changes no mark.
    void RightClickCell(int row, int column);
    void DblClick();
    // The header's own menu is asked for at a point of the screen.
    void HeaderMenuRequested(QPoint globalPoint);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The focus shows as an accent ring around the grid and an outline of
    // the current row.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void HeaderClicked(int column);
    // The current row across its shown columns, in viewport coordinates.
    QRect CurrentRowRect() const;
    void SelectRanges(const std::vector<std::pair<int, int>> &modelRanges, bool clearFirst);
    // Exactly the model rows marked in marked (one entry per model row), in full width.
    void SelectRuns(const std::vector<char> &marked);
    // One entry per model row: 1 where the row is marked.
    std::vector<char> MarkedModelRows() const;
    int ModelRow(int row) const { return row - FixedRowCount; }

    TStringGridModel *GridModel;
    int FixedRowCount = 1;
    bool Sortable = false;
    bool HeaderHasOwnMenu = false;
    std::function<bool(int)> CanSort;
    int SortColumn = -1;
    Qt::SortOrder SortOrder = Qt::AscendingOrder;
};

/*
 * Shows a TStringGridModel as a table whose row numbers include an optional header row, and
 * translates between those numbers and the model's rows, which leave the header out. Marks are
 * whole rows held by Qt's selection model; bulk changes are collected as ranges and set at once.
 * SortColumn and SortOrder remember the last sort and the header's indicator is kept in step with
 * them, until a model reset clears both. Mouse and key events are passed on as signals, some
 * before and some after the table has handled them. With the focus, a ring is drawn on the frame
 * and a dotted outline around the current row.
 */
#include "TITunesStringGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "SkinColors.h"

#include <algorithm>

namespace {

constexpr int kFocusRingWidth = 2;

} // namespace

TITunesStringGrid::TITunesStringGrid(QWidget *parent) : QTableView(parent), GridModel(new TStringGridModel(this))
{
    setModel(GridModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid instead of moving from cell to cell.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::CustomContextMenu);

    // One height for every row, never measured per row: with per-row sizes
    // a view of 100,000 rows crawls.
    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // A style's own minimum could otherwise be larger than the height asked for in SetRowHeight.
    rows->setMinimumSectionSize(1);

    QHeaderView *columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setMinimumSectionSize(1);
    columns->setDefaultSectionSize(64);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(true);
    columns->setSortIndicator(-1, Qt::AscendingOrder);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setContextMenuPolicy(Qt::CustomContextMenu);
    // Presses on the header go to the header's viewport, not to this widget, so eventFilter is the
    // way to see them.
    columns->viewport()->installEventFilter(this);
    connect(columns, &QHeaderView::sectionClicked, this, &TITunesStringGrid::HeaderClicked);
    // The header row is a row of the grid: its menu is the grid's menu,
    // unless the owner gives the header a menu of its own.
    connect(columns, &QWidget::customContextMenuRequested, this, [this, columns](QPoint pos) {
        // The owner of the grid's menu expects viewport coordinates. The header lies above the
        // viewport, so the point arrives there with a negative y.
        const QPoint global = columns->viewport()->mapToGlobal(pos);
        if (HeaderHasOwnMenu)
            emit HeaderMenuRequested(global);
        else
            emit customContextMenuRequested(viewport()->mapFromGlobal(global));
    });
    // A refill lists rows in their own order again.
    connect(GridModel, &QAbstractItemModel::modelReset, this, [this] {
        SortColumn = -1;
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    });
    // Marks are whole rows: a column added beside marked rows is marked too.
    connect(GridModel, &QAbstractItemModel::columnsInserted, this, [this] { SelectRuns(MarkedModelRows()); });
    SetRowHeight(16);
    // Room for the focus ring outside the viewport, where scrolling never moves it.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(kFocusRingWidth);
    QPalette ring = palette();
    // A plain frame is drawn in the WindowText colour. Giving it the cells' background colour lets
    // the border blend in until the focus ring is painted over it.
    ring.setColor(QPalette::WindowText, palette().color(QPalette::Base));
    setPalette(ring);
}

void TITunesStringGrid::SetColCount(int count)
{
    GridModel->SetColumnCount(count);
}

void TITunesStringGrid::SetRowCount(int count)
{
    // The count includes the header row: 11 with a header makes 10 model rows. A count of 0 then
    // gives -1, which the model raises to 0.
    GridModel->SetRowCount(count - FixedRowCount);
}

void TITunesStringGrid::SetFixedRows(int count)
{
    // Any positive count means one header row. SetRowCount subtracts the value in force when it is
    // called, so a later change here leaves the model's rows alone but shifts their row numbers by
    // one.
    FixedRowCount = count > 0 ? 1 : 0;
    horizontalHeader()->setVisible(FixedRowCount == 1);
}

int TITunesStringGrid::ColWidth(int column) const
{
    return isColumnHidden(column) ? 0 : columnWidth(column);
}

void TITunesStringGrid::SetColWidth(int column, int width)
{
    if (column < 0 || column >= ColCount())
        return;
    // A width of 0 or less hides the column; a positive one shows it again.
    setColumnHidden(column, width <= 0);
    if (width > 0)
        setColumnWidth(column, width);
}

int TITunesStringGrid::RowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TITunesStringGrid::SetRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setFixedHeight(height);
}

QString TITunesStringGrid::Cell(int column, int row) const
{
    // Row 0 is the header if there is one. Negative rows also end here and read as empty.
    if (row < FixedRowCount)
        return row == 0 ? GridModel->HeaderText(column) : QString();
    return GridModel->CellText(ModelRow(row), column);
}

bool TITunesStringGrid::CellEmpty(int column, int row) const
{
    if (row < FixedRowCount)
        return Cell(column, row).isEmpty();
    // Uses the view rather than Cell, so a text that is already stored is not copied just to see
    // whether it is empty.
    QString scratch;
    return GridModel->CellView(ModelRow(row), column, scratch).isEmpty();
}

void TITunesStringGrid::SetCell(int column, int row, const QString &text)
{
    if (row < FixedRowCount) {
        if (row == 0)
            GridModel->SetHeaderText(column, text);
        return;
    }
    GridModel->SetCellText(ModelRow(row), column, text);
}

std::int32_t TITunesStringGrid::RowKey(int row) const
{
    const int modelRow = ModelRow(row);
    // The model's RowKey does not check its row, so the range is checked here.
    if (modelRow < 0 || modelRow >= GridModel->rowCount())
        return TStringGridModel::kBlankRow;
    return GridModel->RowKey(modelRow);
}

bool TITunesStringGrid::RowSelected(int row) const
{
    const int modelRow = ModelRow(row);
    if (modelRow < 0 || modelRow >= GridModel->rowCount() || ColCount() == 0)
        return false;
    // Marks cover whole rows, so the first column answers for all of them.
    return selectionModel()->isSelected(GridModel->index(modelRow, 0));
}

void TITunesStringGrid::SetRowSelected(int row, bool marked)
{
    SetRowsSelected(row, row, marked);
}

void TITunesStringGrid::SetRowsSelected(int first, int last, bool marked)
{
    // The range is cut to the rows that exist, which also leaves out the header. With a header and
    // ten model rows, 0 to 99 marks model rows 0 to 9.
    const int top = std::max(ModelRow(first), 0);
    const int bottom = std::min(ModelRow(last), GridModel->rowCount() - 1);
    if (top > bottom || ColCount() == 0)
        return;
    const QItemSelection rows(GridModel->index(top, 0), GridModel->index(bottom, ColCount() - 1));
    selectionModel()->select(rows, (marked ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                       QItemSelectionModel::Rows);
}

void TITunesStringGrid::InvertRowsSelected(int first, int last)
{
    const int rowCount = GridModel->rowCount();
    // Starts from the marks of the whole grid, because SelectRuns replaces the entire selection;
    // rows outside the range keep their marks that way.
    std::vector<char> marked = MarkedModelRows();
    for (int row = std::max(ModelRow(first), 0); row <= std::min(ModelRow(last), rowCount - 1); ++row)
        marked[static_cast<std::size_t>(row)] ^= 1;
    SelectRuns(marked);
}

void TITunesStringGrid::SelectRuns(const std::vector<char> &marked)
{
    // One range per run of marked rows, set at once: toggling row by row is
    // quadratic in the selection model.
    std::vector<std::pair<int, int>> runs;
    for (int row = 0; row < static_cast<int>(marked.size()); ++row) {
        if (!marked[static_cast<std::size_t>(row)])
            continue;
        // A marked row right after the last run extends it, otherwise it opens a new one. Flags 1,
        // 1, 0, 1 give the runs (0, 1) and (3, 3).
        if (!runs.empty() && runs.back().second == row - 1)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    SelectRanges(runs, true);
}

// Both ends of a range are included and must be existing model rows, as nothing is clamped here.
// With clearFirst, an empty list unmarks everything; without it, an empty list changes nothing.
void TITunesStringGrid::SelectRanges(const std::vector<std::pair<int, int>> &modelRanges, bool clearFirst)
{
    if (ColCount() == 0)
        return;
    QItemSelection selection;
    for (const auto &[top, bottom] : modelRanges)
        selection.append(QItemSelectionRange(GridModel->index(top, 0), GridModel->index(bottom, ColCount() - 1)));
    if (clearFirst && selection.isEmpty())
        selectionModel()->clearSelection();
    else
        selectionModel()->select(selection, (clearFirst ? QItemSelectionModel::ClearAndSelect
                                                        : QItemSelectionModel::Select) |
                                                QItemSelectionModel::Rows);
}

std::vector<char> TITunesStringGrid::MarkedModelRows() const
{
    // Walk the selection's ranges, not the rows asking one by one: that is
    // linear, the other quadratic in the number of ranges.
    const int rowCount = GridModel->rowCount();
    // One flag per model row. Ranges that overlap merely set the same flag again, and the clamping
    // below keeps the writes inside the vector.
    std::vector<char> marked(static_cast<std::size_t>(rowCount), 0);
    for (const QItemSelectionRange &range : selectionModel()->selection())
        for (int row = std::max(range.top(), 0); row <= std::min(range.bottom(), rowCount - 1); ++row)
            marked[static_cast<std::size_t>(row)] = 1;
    return marked;
}

std::vector<int> TITunesStringGrid::SelectedRows() const
{
    const std::vector<char> marked = MarkedModelRows();
    std::vector<int> rows;
    // Walking the flags from the top gives the rows in ascending order without duplicates,
    // whatever order they were marked in.
    for (int row = 0; row < static_cast<int>(marked.size()); ++row)
        if (marked[static_cast<std::size_t>(row)])
            rows.push_back(row + FixedRowCount);
    return rows;
}

int TITunesStringGrid::RowAtPoint(QPoint viewportPoint) const
{
    const int row = rowAt(viewportPoint.y());
    // Below the last row rowAt gives -1. It is passed on unchanged, since adding the header row
    // would turn it into 0, the header itself.
    return row < 0 ? -1 : row + FixedRowCount;
}

void TITunesStringGrid::SortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColCount())
        return;
    // The rows are sorted by the model directly; the remembered state and the indicator follow, so
    // that the next HeaderClicked can tell a repeated click.
    GridModel->sort(column, order);
    SortColumn = column;
    SortOrder = order;
    horizontalHeader()->setSortIndicator(column, order);
}

void TITunesStringGrid::HeaderClicked(int column)
{
    // Without a CanSort callback every column may be sorted.
    if (Sortable && (!CanSort || CanSort(column))) {
        // A click on the column already sorted ascending turns it descending, and another click
        // turns it back. A different column starts ascending.
        const bool flip = column == SortColumn && SortOrder == Qt::AscendingOrder;
        SortByColumn(column, flip ? Qt::DescendingOrder : Qt::AscendingOrder);
        return;
    }
    // The header flips its indicator on a click by itself; put it back.
    horizontalHeader()->setSortIndicator(SortColumn, SortOrder);
}

void TITunesStringGrid::SetBandColors(const QColor &first, const QColor &second)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Base, first);
    colors.setColor(QPalette::AlternateBase, second);
    setPalette(colors);
    // Qt paints AlternateBase on every second row only with this switched on.
    setAlternatingRowColors(true);
}

void TITunesStringGrid::SetMarkColors(const QColor &background, const QColor &text)
{
    QPalette colors = palette();
    // Both groups are set, so marked rows look the same when the window is not the active one.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Highlight, background);
        colors.setColor(group, QPalette::HighlightedText, text);
    }
    setPalette(colors);
}

void TITunesStringGrid::SetHeaderLook(const QColor &face, const QFont &font)
{
    QHeaderView *header = horizontalHeader();
    QPalette colors = header->palette();
    colors.setColor(QPalette::Button, face);
    colors.setColor(QPalette::ButtonText, Qt::black);
    header->setPalette(colors);
    header->setFont(font);
}

void TITunesStringGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // A right click marks nothing by itself; its handler decides.
        const QPoint point = event->position().toPoint();
        const int row = RowAtPoint(point);
        // Below the last row both numbers are -1. Returning without the base class keeps the marks
        // and the current row as they were.
        emit RightClickCell(row, row < 0 ? -1 : columnAt(point.x()));
        event->accept();
        return;
    }
    // Sent before the table handles the press, so a handler still sees the marks from before the
    // click.
    if (event->button() == Qt::LeftButton)
        emit Click();
    QTableView::mousePressEvent(event);
}

void TITunesStringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // The table goes first here, so handlers of MouseUp find it done with the release.
    QTableView::mouseReleaseEvent(event);
    emit MouseUp(event);
}

void TITunesStringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

void TITunesStringGrid::keyPressEvent(QKeyEvent *event)
{
    // Handlers get the key before the table moves the current row or changes marks. Other keys go
    // on to the table even if a handler accepted the event.
    emit KeyDown(event);
    // The table's own select-all is held back; what the shortcut does is left to the handlers of
    // KeyDown.
    if (event->matches(QKeySequence::SelectAll)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TITunesStringGrid::keyReleaseEvent(QKeyEvent *event)
{
    QTableView::keyReleaseEvent(event);
    emit KeyUp(event);
}

bool TITunesStringGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            // Row 0 stands for the header, and the column is -1 to the right of the last one.
            // Returning false lets the header handle the press as well.
            emit RightClickCell(0, horizontalHeader()->logicalIndexAt(mouse->position().toPoint()));
            return false;
        }
    }
    return QTableView::eventFilter(watched, event);
}

bool TITunesStringGrid::event(QEvent *event)
{
    const bool handled = QTableView::event(event);
    // The frame is drawn by the scroll area itself, not by the viewport.
    if (event->type() == QEvent::Paint && hasFocus()) {
        QPainter painter(this);
        painter.setPen(QPen(skin::kAccent, kFocusRingWidth));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    return handled;
}

QRect TITunesStringGrid::CurrentRowRect() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    int first = -1, last = -1;
    // Finds the first and last columns that take up width. With widths 64, hidden and 100, the
    // outline runs from the left of column 0 to the right of column 2, 164 pixels in all.
    for (int column = 0; column < ColCount(); ++column) {
        if (isColumnHidden(column) || columnWidth(column) <= 0)
            continue;
        if (first < 0)
            first = column;
        last = column;
    }
    if (first < 0)
        return {};
    // These positions include the scroll offset, so the rectangle can begin left of the viewport
    // or lie outside it.
    const int left = columnViewportPosition(first);
    const int right = columnViewportPosition(last) + columnWidth(last);
    return QRect(left, rowViewportPosition(current.row()), right - left, rowHeight(current.row()));
}

void TITunesStringGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    const QRect row = CurrentRowRect();
    if (!hasFocus() || row.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(skin::kAccent, 1, Qt::DotLine));
    // A one-pixel pen draws the right and bottom lines one pixel outside the given rectangle,
    // which would put them into the next row.
    painter.drawRect(row.adjusted(0, 0, -1, -1));
}

void TITunesStringGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Two repaints are needed: this one for the ring on the frame, the next for the row outline in
    // the viewport.
    update();
    viewport()->update();
}

void TITunesStringGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    update();
    viewport()->update();
}

void TITunesStringGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The outline spans the whole row, not the one cell the view repaints.
    viewport()->update();
}

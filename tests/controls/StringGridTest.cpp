/*
 * Drives the string grid through its own calls and through simulated mouse and key events, and
 * checks texts, marks, sorting, sizes and menus. The fixture fills the grid with keys, and the
 * grid asks a row source for the text, picture or number of a key's cells. Grid rows count the
 * header as row 0 while model rows start below it, so grid row 1 is model row 0. Most tests set
 * the row source, call Fill, act, and then read the keys back to see which row went where. A model
 * tester watches the model meanwhile, and main turns its reports into failures.
 */
#include "controls/TITunesStringGrid.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Rows of three columns: a title, a letter and the row's key in decimal.
class TitleRows : public TStringGridRows {
public:
    explicit TitleRows(std::vector<QString> titles) : Titles(std::move(titles)) {}
    // The returned view owns nothing. A title's view points into Titles and lasts as long as this
    // object, while a key's view points into scratch and lasts until the caller changes or drops
    // it. The key is used as an index without a check, so it must be below the number of titles.
    // Columns from 2 upwards all give the key.
    QStringView CellText(std::int32_t key, int column, QString &scratch) const override
    {
        if (column == 0)
            return Titles[static_cast<std::size_t>(key)];
        if (column == 1)
            return u"x";
        scratch = QString::number(key);
        return scratch;
    }
    QPixmap CellPicture(std::int32_t, int column) const override
    {
        // A null pixmap stands for "no picture"; the decoration checks further down tell column 1
        // from column 0 by it.
        if (column != 1)
            return {};
        QPixmap picture(15, 15);
        picture.fill(Qt::red);
        return picture;
    }

private:
    std::vector<QString> Titles;
};

// One column of numbers, written in decimal: their texts sort in another
// order than the numbers ("10" before "9").
class NumberRows : public TStringGridRows {
public:
    explicit NumberRows(std::vector<std::uint64_t> numbers) : Numbers(std::move(numbers)) {}
    QStringView CellText(std::int32_t key, int, QString &scratch) const override
    {
        scratch = QString::number(Numbers[static_cast<std::size_t>(key)]);
        return scratch;
    }
    // Column 0 is sorted through CellNumber, any other column by its text. CellText ignores the
    // column, so both ways can be compared on the same values.
    bool SortsByNumber(int column) const override { return column == 0; }
    std::uint64_t CellNumber(std::int32_t key, int) const override { return Numbers[static_cast<std::size_t>(key)]; }

private:
    std::vector<std::uint64_t> Numbers;
};

// Members are destroyed in reverse order: the tester goes before the model it watches, and the
// grid before the rows it reads from. Keep this order when adding members.
class StringGrid : public testing::Test {
protected:
    void SetUp() override
    {
        // Attached before the column count is set, so that this change is checked as well. In
        // Warning mode the tester logs what it finds instead of asserting, and the handler in main
        // picks those messages up.
        tester = std::make_unique<QAbstractItemModelTester>(grid.Model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
        grid.resize(400, 300);
        grid.SetColCount(3);
    }
    // Header row plus one row per key.
    void Fill(const std::vector<std::int32_t> &keys)
    {
        // The bracket lets the grid report the whole refill as one model reset instead of row by
        // row. Setting the row count to 1 leaves the header row alone, and each key then adds a
        // row below: Fill({4, 3}) ends with a RowCount of 3 and key 4 in row 1.
        grid.BeginUpdate();
        grid.ClearCells();
        grid.SetRowCount(1);
        for (const std::int32_t key : keys)
            grid.AddSourcedRow(key);
        grid.EndUpdate();
    }
    // Reads the keys back from column 2, so it works with TitleRows and at least three columns. A
    // cell without a number would come back as key 0, because toInt gives 0 on failure.
    std::vector<std::int32_t> KeysOf(const std::vector<int> &rows) const
    {
        std::vector<std::int32_t> keys;
        for (const int row : rows)
            keys.push_back(grid.Cell(2, row).toInt());
        return keys;
    }
    std::vector<std::int32_t> KeysInGridOrder() const
    {
        std::vector<int> rows;
        // Starts at 1 because row 0 is the header.
        for (int row = 1; row < grid.RowCount(); ++row)
            rows.push_back(row);
        return KeysOf(rows);
    }

    // A title's key is its index: delta 0, Alpha 1, charlie 2, bravo 3, alpha 4. "Alpha" and
    // "alpha" are equal when case is ignored, which is what shows whether a sort is stable.
    TitleRows rows{{u"delta"_qs, u"Alpha"_qs, u"charlie"_qs, u"bravo"_qs, u"alpha"_qs}};
    TITunesStringGrid grid;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(StringGrid, OwnTextsAreReadAndWrittenByColumnAndRowBelowTheHeader)
{
    // No row source is set here, so the cells hold the grid's own texts. The column comes first in
    // Cell and SetCell, then the row.
    grid.SetRowCount(3);
    grid.SetCell(0, 0, u"Title"_qs);
    grid.SetCell(1, 2, u"second"_qs);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Model()->rowCount(), 2);
    EXPECT_EQ(grid.Cell(0, 0), u"Title"_qs);
    EXPECT_EQ(grid.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u"Title"_qs);
    EXPECT_EQ(grid.Cell(1, 2), u"second"_qs);
    EXPECT_EQ(grid.Cell(1, 1), QString());

    // Without a header row the numbering shifts by one: "second" stood in grid row 2, which was
    // model row 1, and is now found in grid row 1.
    grid.SetFixedRows(0);
    grid.SetRowCount(2);
    EXPECT_TRUE(grid.horizontalHeader()->isHidden());
    EXPECT_EQ(grid.Cell(1, 1), u"second"_qs);
    // Clearing empties the texts but keeps the rows, unlike SetRowCount.
    grid.ClearCells();
    EXPECT_EQ(grid.Cell(1, 1), QString());
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST_F(StringGrid, ARefillResetsTheViewOnceAndDropsMarksAndSortOrder)
{
    grid.SetRowSource(&rows);
    Fill({0, 1, 2});
    // Sort and mark something first, so that the refill has an order, an indicator and a mark to
    // drop.
    grid.SetSortable(true);
    grid.SortByColumn(0, Qt::AscendingOrder);
    grid.SetRowSelected(1, true);

    // The spies come after the first fill, so they count the second one alone.
    QSignalSpy resets(grid.Model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(grid.Model(), &QAbstractItemModel::rowsInserted);
    Fill({4, 3, 2, 1, 0});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(KeysInGridOrder(), (std::vector<std::int32_t>{4, 3, 2, 1, 0}));
    EXPECT_TRUE(grid.SelectedRows().empty());
    // Section -1 is how QHeaderView says that no column is sorted.
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), -1);
}

TEST_F(StringGrid, SortingMovesWholeRowsWithTheirMarksAndHiddenKeys)
{
    grid.SetRowSource(&rows);
    Fill({0, 1, 2, 3, 4});
    // Width 0 hides the key column from the user, but its texts can still be read, so KeysOf goes
    // on working.
    grid.SetColWidth(2, 0);
    grid.SetRowSelected(1, true); // delta
    grid.SetRowSelected(3, true); // charlie
    grid.SetSortable(true);

    const QHeaderView *header = grid.horizontalHeader();
    const QPoint titleHeader(header->sectionViewportPosition(0) + 5, 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleHeader);
    // Case-insensitive and stable: "Alpha" (row of key 1) stays before "alpha".
    EXPECT_EQ(KeysInGridOrder(), (std::vector<std::int32_t>{1, 4, 3, 2, 0}));
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The marks follow their rows. Ascending order puts charlie in row 4 and delta in row 5, and
    // SelectedRows lists rows from top to bottom, so the keys come out as 2, 0 although delta was
    // marked first.
    EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{4, 5}));
    EXPECT_EQ(KeysOf(grid.SelectedRows()), (std::vector<std::int32_t>{2, 0}));
    EXPECT_EQ(grid.Cell(0, 4), u"charlie"_qs);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleHeader);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Key 1 stays before key 4 here too. Descending order must therefore compare the other way
    // round and keep ties as they stood; reversing the ascending result would give 4 before 1.
    EXPECT_EQ(KeysInGridOrder(), (std::vector<std::int32_t>{0, 2, 3, 1, 4}));
    EXPECT_EQ(KeysOf(grid.SelectedRows()), (std::vector<std::int32_t>{0, 2}));
}

TEST_F(StringGrid, ASortThatIsNotAllowedKeepsOrderAndIndicator)
{
    grid.SetRowSource(&rows);
    Fill({0, 1, 2});
    grid.SetSortable(true);
    // The callback is handed the column and may refuse it. This one refuses any column.
    grid.SetCanSort([](int) { return false; });
    const QHeaderView *header = grid.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
    EXPECT_EQ(KeysInGridOrder(), (std::vector<std::int32_t>{0, 1, 2}));
    // The indicator has to stay away as well, or the header would show a sort that did not take
    // place.
    EXPECT_EQ(header->sortIndicatorSection(), -1);
}

TEST_F(StringGrid, ANumberColumnSortsByItsNumbersWithBlankRowsFirstAndTheOthersByText)
{
    // The fourth number is 2 to the power of 40 less 1, too large for 32 bits, so a sort that
    // narrowed its numbers would misplace it. The two 10s look alike, so their order among
    // themselves is not checked.
    NumberRows numbers{{9, 10, 100, 0xFFFFFFFFFFull, 10, 2, 0}};
    grid.SetRowSource(&numbers);
    Fill({0, 1, 2, 3, 4, 5, 6});
    // The count includes the header: it goes from 8 to 9, and the new last row has no key behind
    // it.
    grid.SetRowCount(grid.RowCount() + 1); // a blank row at the end
    grid.SetSortable(true);
    const auto column = [&] {
        std::vector<std::string> texts;
        for (int row = 1; row < grid.RowCount(); ++row)
            texts.push_back(grid.Cell(0, row).toStdString());
        return texts;
    };
    // The cases run in turn on one grid, so each sort starts from the order the previous one left.
    // As text "100" comes before "1099511627775" because they first differ in the third character,
    // 0 against 9, and "2" comes after both.
    const struct {
        int column;
        Qt::SortOrder order;
        std::vector<std::string> texts;
    } cases[] = {
        // The blank row comes before a 0 that stood above it.
        {0, Qt::AscendingOrder, {"", "0", "2", "9", "10", "10", "100", "1099511627775"}},
        {0, Qt::DescendingOrder, {"1099511627775", "100", "10", "10", "9", "2", "0", ""}},
        // Column 1 holds the same texts, but sorts them as texts.
        {1, Qt::AscendingOrder, {"", "0", "10", "10", "100", "1099511627775", "2", "9"}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(testing::Message() << "column " << test.column << " order " << test.order);
        grid.SortByColumn(test.column, test.order);
        EXPECT_EQ(column(), test.texts);
    }
}

TEST_F(StringGrid, AColumnAlignsItsCellsAndHeadingAndKeepsItWhileTheCountChanges)
{
    grid.SetRowSource(&rows);
    Fill({0, 1});
    grid.SetColAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // Pairs the alignment of a column's first cell with that of its heading, since both must
    // follow SetColAlignment.
    const auto alignment = [&](int column) {
        return std::pair(grid.Model()->data(grid.Model()->index(0, column), Qt::TextAlignmentRole).toInt(),
                         grid.Model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
    };
    const int right = int(Qt::AlignRight | Qt::AlignVCenter), left = int(Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(alignment(2), std::pair(right, right));
    EXPECT_EQ(alignment(0), std::pair(left, left));
    // Column 2 goes away and comes back. Its alignment must outlast the time in which the column
    // does not exist.
    grid.SetColCount(2);
    grid.SetColCount(3);
    EXPECT_EQ(alignment(2), std::pair(right, right));
}

TEST_F(StringGrid, AColumnAddedBesideMarkedRowsIsMarkedToo)
{
    grid.SetRowSource(&rows);
    Fill({0, 1, 2});
    grid.SetRowSelected(2, true);
    // The selection model keeps marks by cell, so columns 3 and 4 would start unmarked in a marked
    // row unless the grid extends the mark. Grid row 2 is model row 1; model row 0 checks that the
    // mark does not spread to its neighbour.
    grid.SetColCount(5);
    for (int column = 0; column < 5; ++column) {
        EXPECT_TRUE(grid.selectionModel()->isSelected(grid.Model()->index(1, column))) << column;
        EXPECT_FALSE(grid.selectionModel()->isSelected(grid.Model()->index(0, column))) << column;
    }
    EXPECT_EQ(grid.SelectedRows(), std::vector<int>{2});
}

TEST_F(StringGrid, ARightClickOnTheHeaderAsksForTheHeadersOwnMenuWhenItHasOne)
{
    grid.SetRowSource(&rows);
    Fill({0, 1, 2});
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    int gridMenus = 0, headerMenus = 0;
    QPoint headerMenuAt;
    QObject::connect(&grid, &QWidget::customContextMenuRequested, [&](QPoint) { ++gridMenus; });
    QObject::connect(&grid, &TITunesStringGrid::HeaderMenuRequested, [&](QPoint at) {
        ++headerMenus;
        headerMenuAt = at;
    });
    QHeaderView *header = grid.horizontalHeader();
    const QPoint inHeader(header->sectionViewportPosition(1) + 3, 5);
    // Clicks on the window handle use the window's coordinates, and here the grid itself is the
    // window, so the header position is mapped to the grid.
    const QPoint click = header->viewport()->mapTo(&grid, inHeader);

    // A click sent to the window handle takes Qt's usual way through the window, which also
    // produces the context menu event. A click sent straight to a widget would deliver the mouse
    // events alone.
    QTest::mouseClick(grid.windowHandle(), Qt::RightButton, {}, click);
    // As long as the header has no menu of its own, a right click on it asks for the grid's menu.
    EXPECT_EQ(gridMenus, 1);
    EXPECT_EQ(headerMenus, 0);

    grid.SetHeaderHasOwnMenu(true);
    QTest::mouseClick(grid.windowHandle(), Qt::RightButton, {}, click);
    EXPECT_EQ(gridMenus, 1);
    EXPECT_EQ(headerMenus, 1);
    // The signal carries a global position, ready for a menu's popup.
    EXPECT_EQ(headerMenuAt, header->viewport()->mapToGlobal(inHeader));
    // The rows keep the grid's menu.
    const QPoint cell = grid.viewport()->mapTo(&grid, grid.visualRect(grid.Model()->index(1, 0)).center());
    QTest::mouseClick(grid.windowHandle(), Qt::RightButton, {}, cell);
    EXPECT_EQ(gridMenus, 2);
    EXPECT_EQ(headerMenus, 1);
}

TEST_F(StringGrid, MarksAreSetFlippedAndReadPerRange)
{
    grid.SetRowSource(&rows);
    Fill({0, 1, 2, 3, 4});
    grid.SetRowsSelected(0, 100, true); // the header row and rows past the end are no rows
    EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(grid.RowSelected(0));
    grid.SetRowSelected(3, false);
    // Rows 1, 2, 4 and 5 are marked at this point. Flipping 2 to 5 clears 2, 4 and 5 and marks 3,
    // which leaves 1 and 3; flipping 1 to 5 afterwards gives 2, 4 and 5.
    grid.InvertRowsSelected(2, 5);
    EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(grid.RowSelected(3));
    grid.InvertRowsSelected(1, 5);
    EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{2, 4, 5}));
    grid.SetRowsSelected(1, 5, false);
    EXPECT_TRUE(grid.SelectedRows().empty());
}

TEST_F(StringGrid, RowsKeepOneHeightAndHiddenColumnsHaveNoWidth)
{
    grid.SetRowSource(&rows);
    Fill({0, 1, 2, 3, 4});
    grid.SetRowHeight(16);
    grid.SetColWidth(0, 16);
    grid.SetColWidth(2, 0);
    EXPECT_EQ(grid.ColWidth(0), 16);
    EXPECT_EQ(grid.ColWidth(2), 0);
    EXPECT_TRUE(grid.isColumnHidden(2));
    // These calls belong to the table view and count model rows, so 0 is the first row below the
    // header and 4 the last one.
    EXPECT_EQ(grid.rowHeight(0), 16);
    EXPECT_EQ(grid.rowHeight(4), 16);
    EXPECT_EQ(grid.horizontalHeader()->height(), 16);
    // Fixed keeps the user from dragging a row to another height.
    EXPECT_EQ(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // In Qt 6 a variant that holds a null pixmap is not itself null, so for column 0 the model has
    // to answer with an empty variant.
    EXPECT_FALSE(grid.Model()->data(grid.Model()->index(0, 1), Qt::DecorationRole).isNull());
    EXPECT_TRUE(grid.Model()->data(grid.Model()->index(0, 0), Qt::DecorationRole).isNull());
}

TEST_F(StringGrid, MouseEventsReachTheOwnerAndARightClickMarksNothing)
{
    grid.SetRowSource(&rows);
    Fill({0, 1, 2});
    grid.show();
    std::vector<std::pair<int, int>> rightClicks;
    QObject::connect(&grid, &TITunesStringGrid::RightClickCell,
                     [&](int row, int column) { rightClicks.emplace_back(row, column); });
    // Starts as true so that the check below fails if Click is not emitted at all.
    bool markedAtClick = true;
    QObject::connect(&grid, &TITunesStringGrid::Click, [&] { markedAtClick = !grid.SelectedRows().empty(); });
    int mouseUps = 0;
    QObject::connect(&grid, &TITunesStringGrid::MouseUp, [&](QMouseEvent *) { ++mouseUps; });

    const QPoint secondRow = grid.visualRect(grid.Model()->index(1, 0)).center();
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, secondRow);
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::RightButton, {},
                      QPoint(grid.horizontalHeader()->sectionViewportPosition(1) + 3, 5));
    // A right click reports the grid row first, then the column. Model row 1 gives 2, and a click
    // on the header gives row 0 with the column under the mouse.
    EXPECT_EQ(rightClicks, (std::vector<std::pair<int, int>>{{2, 0}, {0, 1}}));
    EXPECT_TRUE(grid.SelectedRows().empty());

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, secondRow);
    EXPECT_FALSE(markedAtClick); // the click comes before the mark
    EXPECT_EQ(grid.SelectedRows(), std::vector<int>{2});
    // Three clicks were made, two on the rows and one on the header; two MouseUp signals are
    // expected.
    EXPECT_EQ(mouseUps, 2);
}

TEST_F(StringGrid, ARightPressThroughTheWindowAlsoAsksForTheMenu)
{
    grid.SetRowSource(&rows);
    Fill({0, 1, 2});
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    int menus = 0, rightClicks = 0;
    QObject::connect(&grid, &QWidget::customContextMenuRequested, [&](QPoint) { ++menus; });
    QObject::connect(&grid, &TITunesStringGrid::RightClickCell, [&](int, int) { ++rightClicks; });
    const QPoint cell = grid.viewport()->mapTo(&grid, grid.visualRect(grid.Model()->index(1, 0)).center());
    // One click through the window has to cause both signals: the cell's right click from the
    // mouse press, and the menu request from the context menu event that Qt adds.
    QTest::mouseClick(grid.windowHandle(), Qt::RightButton, {}, cell);
    EXPECT_EQ(rightClicks, 1);
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(grid.SelectedRows().empty());
}

TEST_F(StringGrid, CtrlAIsLeftToTheOwner)
{
    grid.SetRowSource(&rows);
    Fill({0, 1, 2});
    int ctrlADowns = 0, aUps = 0;
    QObject::connect(&grid, &TITunesStringGrid::KeyDown, [&](QKeyEvent *key) {
        // The Ctrl key's own press may arrive as a key event too, so the test looks for A together
        // with exactly this modifier.
        ctrlADowns += key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier;
    });
    QObject::connect(&grid, &TITunesStringGrid::KeyUp, [&](QKeyEvent *key) { aUps += key->key() == Qt::Key_A; });
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(ctrlADowns, 1);
    EXPECT_EQ(aUps, 1);
    // An item view marks all its rows on Ctrl+A by itself; the grid must hold that back and just
    // pass the key on.
    EXPECT_TRUE(grid.SelectedRows().empty());
}

} // namespace

// The handler replaces Qt's own output, so messages of other categories are dropped in this
// program. It is installed before the tests run, because the tester reports while they do.
int main(int argc, char **argv)
{
    // The model tester reports through this category; each report fails the test.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
        if (QLatin1StringView(context.category) == QLatin1StringView("qt.modeltest"))
            ADD_FAILURE() << message.toStdString();
    });
    // Offscreen also while the build lists the tests, where no display is set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set before it.
    // Widgets need the application object, hence it lives until all tests have run.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

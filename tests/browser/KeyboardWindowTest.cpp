// The main window from the keyboard, offscreen: where Tab goes, that the
// focus can be seen, the shortcuts, and the names a screen reader reads.
#include "LibraryWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "browser/DialogHooks.h"
#include "controls/SkinColors.h"
#include "controls/TCVKButton.h"
#include "controls/TCVKButtonList.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TSunSafeEdit.h"
#include "controls/TXP_ButtonSmall.h"

using namespace testsupport;

namespace {

// Fixture with the window shown, active and filled with four songs. Keys go to whatever widget has
// the focus, so a test sets or checks the focus before it presses.
class Keyboard : public LibraryWindow {
protected:
    void SetUp() override
    {
        LibraryWindow::SetUp();
        window->show();
        // QApplication::focusWidget() is null while no window of the program is active, and the
        // offscreen platform does not activate one by itself.
        QApplication::setActiveWindow(window.get());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test presses keys in
        // an inactive window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        Load({CaseVariedSongs(), {}});
    }

    // Presses a key where the focus is, as a person would.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        // Leaves only Press when it fails; the calling test goes on without the key having been
        // sent.
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    }

    static QString Name(QWidget *widget)
    {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        // The text for a missing interface equals no expected name, so the comparison fails with a
        // readable reason.
        return face ? face->text(QAccessible::Name) : QStringLiteral("(no accessible interface)");
    }

    // Renders the widget into an image and reads one pixel, one in from the left edge and halfway
    // down, where the focus frame runs clear of the corners.
    static QColor LeftEdgeMiddle(QWidget *widget)
    {
        return widget->grab().toImage().pixelColor(1, widget->height() / 2);
    }
};

TEST_F(Keyboard, TabWalksSearchSongsListsCopyAndTheTitleBarButNeverClose)
{
    window->Edit1->setFocus();
    std::vector<QWidget *> walk{QApplication::focusWidget()};
    // The limit ends the walk if Tab never comes back to its start; ten stops are expected. The
    // loop breaks before adding the first widget again, so it is listed once.
    for (int step = 0; step < 20; ++step) {
        Press(Qt::Key_Tab);
        if (QApplication::focusWidget() == walk.front())
            break;
        walk.push_back(QApplication::focusWidget());
    }
    // Of the four lists only the artists' is a stop. XP_ButtonSmall3, which a screen reader calls
    // "Close", must not appear here.
    const std::vector<QWidget *> expected{window->Edit1,     window->AdvStringGridSong, window->TabArtist,
                                          window->TabAlbum,  window->TabPlaylist,       window->TabFileType,
                                          window->ArtistList, window->ButtonCopy,       window->XP_ButtonSmall2,
                                          window->XP_ButtonSmall1};
    EXPECT_EQ(walk, expected);
    EXPECT_EQ(QApplication::focusWidget(), window->Edit1) << "the walk goes round";
    Press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), window->XP_ButtonSmall1);
}

// Any number of Tabs from where the window starts, then Space: the window
// stays open (Tab, Tab, Tab, Space once ended the program).
TEST_F(Keyboard, NoRunOfTabsAndASpaceClosesTheWindow)
{
    EXPECT_EQ(QApplication::focusWidget(), window->AdvStringGridSong) << "the window starts in the song grid";
    // The walk has ten stops, so 12 Tabs go once round and a little further, and Space is tried on
    // each stop.
    for (int tabs = 0; tabs <= 12; ++tabs) {
        // Space may have minimized the window in the round before, so it is restored and
        // activated, and the focus is put back in the grid to count the Tabs from there.
        window->showNormal();
        QApplication::setActiveWindow(window.get());
        window->AdvStringGridSong->setFocus();
        for (int n = 0; n < tabs; ++n)
            Press(Qt::Key_Tab);
        Press(Qt::Key_Space);
        // A minimized window still counts as visible in Qt, so only hiding or closing it fails
        // here. The ASSERT stops at the first such count, as later rounds would press keys in a
        // closed window.
        ASSERT_TRUE(window->isVisible()) << tabs << " Tabs and a Space closed the window";
    }
}

TEST_F(Keyboard, TheGridAndTheListShowWhereTheFocusIs)
{
    for (TITunesStringGrid *grid : {window->AdvStringGridSong, window->ArtistList}) {
        // Takes the focus away from the grid first, so that the first colour is that of the
        // unfocused state.
        window->ButtonCopy->setFocus();
        const QColor unfocused = LeftEdgeMiddle(grid);
        grid->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(LeftEdgeMiddle(grid), skin::kAccent) << grid->objectName().toStdString();
        // Without this check a frame that always has the accent colour would pass as well.
        EXPECT_NE(unfocused, skin::kAccent) << grid->objectName().toStdString();
    }
}

// After a message box the focus is back in the window, where Tab goes on.
TEST_F(Keyboard, AfterAMessageBoxTheFocusIsBackInTheGrid)
{
    bool answered = false;
    // The message box blocks in an event loop of its own until it is answered. The timer is set
    // beforehand so that it fires inside that loop and presses Return there.
    QTimer::singleShot(0, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            QTest::keyClick(box, Qt::Key_Return);
            answered = true;
        }
    });
    QMessageBox::information(window.get(), QStringLiteral("Olvarn Corvisk"), QStringLiteral("A message"));
    ASSERT_TRUE(answered);
    // The window system activates the window again (offscreen does not).
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(QApplication::focusWidget(), window->AdvStringGridSong);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->TabArtist);
}

// Enter in the grid and Ctrl+Shift+C anywhere do what a click on Copy does:
// here the save dialog for two marked songs, or the message that none is.
TEST_F(Keyboard, EnterInTheGridAndCtrlShiftCCopyLikeTheCopyButton)
{
    struct Case {
        const char *name;
        // A function and not a pointer, so the widget is looked up when the case runs.
        std::function<QWidget *()> focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const std::vector<Case> cases{
        {"Return in the grid", [&] { return window->AdvStringGridSong; }, Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter in the grid", [&] { return window->AdvStringGridSong; }, Qt::Key_Enter, Qt::KeypadModifier},
        {"Ctrl+Shift+C in the grid", [&] { return window->AdvStringGridSong; }, Qt::Key_C,
         Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+Shift+C in a list", [&] { return window->ArtistList; }, Qt::Key_C,
         Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+Shift+C in the search box", [&] { return window->Edit1; }, Qt::Key_C,
         Qt::ControlModifier | Qt::ShiftModifier},
    };
    // Both passes are needed: with nothing marked Copy shows a message, with two songs marked the
    // save dialog.
    for (const bool marked : {false, true}) {
        window->AdvStringGridSong->clearSelection();
        if (marked)
            window->AdvStringGridSong->SetRowsSelected(1, 2, true);
        DialogHooks::clearRecords();
        // The real click supplies the expected record, so the test does not depend on the wording
        // of the message or dialog.
        QTest::mouseClick(window->ButtonCopy, Qt::LeftButton);
        const QStringList byClick = DialogHooks::shownMessages();
        // Exactly one record is required; if the click showed nothing, keys that do nothing would
        // compare equal.
        ASSERT_EQ(byClick.size(), 1);
        for (const Case &each : cases) {
            // Records pile up across calls, so they are cleared before each key to leave only what
            // that key caused.
            DialogHooks::clearRecords();
            each.focus()->setFocus();
            Press(each.key, each.modifiers);
            EXPECT_EQ(DialogHooks::shownMessages(), byClick) << each.name << (marked ? ", songs marked" : "");
        }
    }
}

TEST_F(Keyboard, EnterInTheSearchBoxSearchesAndCopiesNothing)
{
    window->Edit1->setFocus();
    window->Edit1->setText(QStringLiteral("Moon"));
    DialogHooks::clearRecords();
    Press(Qt::Key_Return);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Moon"});
    EXPECT_TRUE(DialogHooks::shownMessages().isEmpty());
}

// Moving through a list marks without touching the grid; Enter applies the
// marks, as the mouse's release does.
TEST_F(Keyboard, EnterInAListShowsTheSongsOfItsMarkedEntries)
{
    const std::vector<std::string> everySong = Titles();
    ASSERT_EQ(everySong.size(), 4u);
    window->ArtistList->setFocus(Qt::TabFocusReason);
    // Home goes to the top entry, row 0, and two Downs reach row 2, which is checked to be Bob
    // before anything rests on it.
    Press(Qt::Key_Home);
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    ASSERT_EQ(window->ArtistList->SelectedRows(), std::vector<int>{2});
    ASSERT_EQ(window->ArtistList->Cell(1, 2), u"Bob"_qs);
    // The mark has moved but the grid still lists all four songs, as Enter has not been pressed
    // yet.
    EXPECT_EQ(Titles(), everySong);
    DialogHooks::clearRecords();
    Press(Qt::Key_Return);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Abba Song"});
    EXPECT_TRUE(DialogHooks::shownMessages().isEmpty()) << "Enter in a list copies nothing";
}

TEST_F(Keyboard, CtrlFGoesToTheSearchBoxWithItsTextChosen)
{
    window->Edit1->setText(QStringLiteral("old words"));
    // The focus starts in a list, so its arrival in the search box can only come from the
    // shortcut.
    window->ArtistList->setFocus();
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->Edit1);
    // With the whole text selected, the next typing replaces the old search.
    EXPECT_EQ(window->Edit1->selectedText(), QStringLiteral("old words"));
}

TEST_F(Keyboard, F1OpensWhatTheHelpButtonOpens)
{
    DialogHooks::clearRecords();
    QTest::mouseClick(window->XP_ButtonSmall2, Qt::LeftButton);
    const QList<QUrl> byClick = DialogHooks::openedUrls();
    ASSERT_EQ(byClick.size(), 1);
    // The list type is spelled out because the two pointers differ in type, and a plain braced
    // list could not be deduced.
    for (QWidget *focus : std::initializer_list<QWidget *>{window->AdvStringGridSong, window->Edit1}) {
        DialogHooks::clearRecords();
        focus->setFocus();
        Press(Qt::Key_F1);
        EXPECT_EQ(DialogHooks::openedUrls(), byClick) << focus->objectName().toStdString();
    }
}

TEST_F(Keyboard, AScreenReaderNamesEveryControlByWhatItShows)
{
    // Covers more than Tab reaches: the Close button and the lists of the tabs not in front need
    // their names as well.
    const std::vector<std::pair<QWidget *, QString>> cases{
        {window->ButtonCopy, u"Copy"_qs},
        {window->TabArtist, u"Artist"_qs},
        {window->TabFileType, u"File Type"_qs},
        {window->XP_ButtonSmall2, u"Help"_qs},
        {window->XP_ButtonSmall1, u"Minimize"_qs},
        {window->XP_ButtonSmall3, u"Close"_qs},
        {window->AdvStringGridSong, u"Songs"_qs},
        {window->ArtistList, u"Artist"_qs},
        {window->AlbumList, u"Album"_qs},
        {window->PlaylistList, u"Playlist"_qs},
        {window->FileTypeList, u"File Type"_qs},
        {window->Edit1, u"Search"_qs},
    };
    for (const auto &[widget, name] : cases)
        EXPECT_EQ(Name(widget), name) << widget->metaObject()->className();
}

} // namespace

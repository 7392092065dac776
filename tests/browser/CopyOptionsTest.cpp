// The copy options: the "Copy Options..." dialog alone, reached from the
// window's File menu, and the options kept in the settings file.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "MainWindowFixture.h"
#include "browser/CopyOptionsDialog.h"
#include "browser/DialogHooks.h"
#include "browser/FrmReport.h"
#include "support/FileBytes.h"
#include "controls/ElidedLabel.h"
#include "controls/TCVKButton.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TSunPopupMenu.h"
#include "controls/TsPanel.h"
#include "platform/ProfileFile.h"

namespace fs = std::filesystem;
using core::TCopyLayout;
using core::TCopySettings;

namespace core {
// Shown readably when an expectation fails.
void PrintTo(const TCopySettings &settings, std::ostream *out)
{
    *out << CopyLayoutName(settings.Layout) << ", skip " << settings.SkipExisting << ", playlists "
         << settings.WritePlaylists;
}
} // namespace core

namespace {

constexpr const char *kSerial = "ipad-1";

// Fills in what the example path is built from: artist and album become folders, track 9 becomes
// the prefix 09, and the location gives the ending .m4a but not its base name QUEEN.
TSong queenSong()
{
    TSong song;
    song.Title = u"Love of My Life";
    song.Artist = u"Queen";
    song.Album = u"A Night at the Opera";
    song.Location = u":iTunes_Control:Music:F03:QUEEN.m4a";
    song.Details.TrackNumber = 9;
    return song;
}

// A click where a person clicks a radio button or check box: on its mark,
// which lies at its left.
void clickMark(QAbstractButton *button)
{
    // Qt takes a click on these buttons only on the mark and its label, so the centre of a widget
    // stretched wider than its label could miss.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The skip option starts off, is turned on by the folder layout, off by a click, stays off with
// the title layout and is turned on by a last click. So a layout change sets the default, and a
// click made after it holds.
TEST(CopyOptionsDialogAlone, SwitchingTheLayoutMovesTheExampleAndSetsThatLayoutsSkipDefault)
{
    CopyOptionsDialog dialog({TCopyLayout::Title, false, true}, queenSong(), "Love of My Life", "/home/me/Music");
    dialog.show();
    EXPECT_EQ(dialog.examplePath(), "/home/me/Music/Love of My Life.m4a");

    clickMark(dialog.InArtistAlbumFolders);
    EXPECT_EQ(dialog.examplePath(), "/home/me/Music/Queen/A Night at the Opera/09 Love of My Life.m4a");
    EXPECT_EQ(dialog.Example->text(), dialog.examplePath()); // it fits: shown whole
    EXPECT_TRUE(dialog.SkipExisting->isChecked());
    clickMark(dialog.SkipExisting);
    EXPECT_EQ(dialog.settings(), (TCopySettings{TCopyLayout::ArtistAlbum, false, true}));

    clickMark(dialog.ByTitle);
    EXPECT_EQ(dialog.examplePath(), "/home/me/Music/Love of My Life.m4a");
    EXPECT_FALSE(dialog.SkipExisting->isChecked());
    clickMark(dialog.SkipExisting);
    // Write playlists is no part of the layout.
    EXPECT_EQ(dialog.settings(), (TCopySettings{TCopyLayout::Title, true, true}));
}

// What the user saved is shown as saved, not as the layout's default.
TEST(CopyOptionsDialogAlone, OpensOnTheSettingsItIsGiven)
{
    // Both cases pair a layout with the opposite of its skip default, which is on for folders and
    // off for titles, so a dialog that applied the default on opening would fail here.
    for (const TCopySettings &settings :
         {TCopySettings{TCopyLayout::ArtistAlbum, false, false}, TCopySettings{TCopyLayout::Title, true, true}}) {
        CopyOptionsDialog dialog(settings, queenSong(), "Love of My Life", "/music/");
        EXPECT_EQ(dialog.settings(), settings);
        EXPECT_EQ(dialog.InArtistAlbumFolders->isChecked(), settings.Layout == TCopyLayout::ArtistAlbum);
        // The folder is given with a slash at its end, which must not be doubled when the path is
        // joined.
        EXPECT_TRUE(dialog.examplePath().startsWith("/music/") && !dialog.examplePath().startsWith("/music//"));
    }
}

TEST(CopyOptionsDialogAlone, ALongExampleIsShortenedInTheMiddleAndWholeInItsTooltip)
{
    const QString folder = "/media/me/" + QString(300, QLatin1Char('x'));
    CopyOptionsDialog dialog({TCopyLayout::ArtistAlbum, true, false}, queenSong(), "Love of My Life", folder);
    // The label gets its width when the dialog is laid out, and the shortened text has to fit that
    // width.
    dialog.show();
    const QString whole = folder + "/Queen/A Night at the Opera/09 Love of My Life.m4a";
    EXPECT_EQ(dialog.examplePath(), whole);
    EXPECT_EQ(dialog.Example->toolTip(), whole);
    // The start of the folder and the file name must both stay readable, with the ellipsis U+2026
    // between them; the tooltip and examplePath() keep the full path.
    const QString shown = dialog.Example->text();
    EXPECT_TRUE(shown.startsWith("/media/me/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("Love of My Life.m4a")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(dialog.Example->fontMetrics().horizontalAdvance(shown), dialog.Example->contentsRect().width());
    // The dialog keeps its size instead of growing with the path.
    CopyOptionsDialog shortPath({TCopyLayout::ArtistAlbum, true, false}, queenSong(), "Love of My Life", "/m");
    shortPath.show();
    EXPECT_EQ(dialog.width(), shortPath.width());
}

// The window on a simulated iPad, its last run's folder remembered.
class CopyOptions : public MainWindowFixture {
protected:
    void SetUp() override { fs::create_directories(outFolder); }

    void openOnSongs()
    {
        testsupport::LibrarySpec library = songs(3); // Song A by Bo, Song B by Ann, Song C by Bo
        // Song B gets an album and a track number, so that its path in the folder layout has every
        // part; the other two have no track number set here.
        library.songs[1].album = u"Blue";
        library.songs[1].details.TrackNumber = 4;
        plugIn(kSerial, library);
        openWindow();
        form->LastCopyFolder = outFolder.string();
        // The library is loaded while events are handled, so the tests go on only once the flag is
        // set and the three songs are counted.
        ASSERT_TRUE(waitUntil([&] { return form->LibraryLoaded && form->iPad->GetSongCount() == 3; }));
    }

    // Opens the File menu the way a person does and clicks item in it.
    void clickFileMenuItem(QAction *item)
    {
        QTest::mouseClick(form->PanelSelect, Qt::LeftButton, {}, QPoint(10, 10));
        TSunPopupMenu *menu = form->SunPopupMenuSongs;
        ASSERT_TRUE(menu->isVisible());
        // actionGeometry is in the menu's own coordinates, so the click hits the item wherever the
        // menu came up.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    CopyOptionsDialog *openDialog()
    {
        clickFileMenuItem(form->CopyOptions1);
        // The menu click returns while the dialog is still open, so the dialog can be looked up as
        // a child of the window. Null means that none is showing, and callers check for it before
        // use.
        CopyOptionsDialog *dialog = form->findChild<CopyOptionsDialog *>();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    // A closed dialog is gone, not hidden.
    bool dialogGone()
    {
        // deleteLater only posts an event. Sending the DeferredDelete events by hand carries out
        // the deletion now; without that, findChild could still find a dialog that is already
        // closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form->findChild<CopyOptionsDialog *>() == nullptr;
    }

    QString out(const std::string &relative) const { return QString::fromStdString((outFolder / relative).string()); }

    const fs::path outFolder = root / "out";
};

TEST_F(CopyOptions, OkKeepsTheChoiceAlsoForTheNextSession)
{
    openOnSongs();
    // The example follows the first marked song.
    form->AdvStringGridSong->SetRowSelected(2, true);
    form->AdvStringGridSong->SetRowSelected(3, true);
    CopyOptionsDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Rows 2 and 3 are marked, and the example shows row 2, Song B, in the title layout that a
    // window without saved options starts with.
    EXPECT_EQ(dialog->examplePath(), out("Song B.mp3"));

    clickMark(dialog->InArtistAlbumFolders);
    EXPECT_EQ(dialog->examplePath(), out("Ann/Blue/04 Song B.mp3"));
    EXPECT_TRUE(dialog->SkipExisting->isChecked());
    clickMark(dialog->WritePlaylists);
    QTest::mouseClick(dialog->Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Skip is on although it was never clicked: switching to the folder layout turned it on.
    // Playlists are on from the one click.
    const TCopySettings chosen{TCopyLayout::ArtistAlbum, true, true};
    EXPECT_EQ(form->CopySettings, chosen);
    EXPECT_TRUE(dialogGone());

    form->close();
    const platform::ProfileFile settings(programFolder / "ipdesp.dll");
    // The layout is stored by name, so this text is part of the file format: renaming it would
    // turn saved choices back into the title layout.
    EXPECT_EQ(settings.readString("CopyOut", "Layout"), "artist-album");
    EXPECT_EQ(form->CopySettings, chosen);
    // The first window is destroyed before another opens, so the options have to come back from
    // the settings file.
    form.reset();
    EXPECT_EQ(openWindow().CopySettings, chosen);
}

TEST_F(CopyOptions, EscapeKeepsTheSettingsAsTheyWere)
{
    openWindow();
    // The folder layout with skip off is the default of neither layout, so a cancel that fell back
    // to defaults instead of the old settings would be noticed.
    const TCopySettings before{TCopyLayout::ArtistAlbum, false, true};
    form->CopySettings = before;
    form->LastCopyFolder = outFolder.string();
    CopyOptionsDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // No library yet: a made-up song shows the way.
    EXPECT_EQ(dialog->examplePath(), out("Artist/Album/01 Title.mp3"));

    clickMark(dialog->ByTitle);
    clickMark(dialog->WritePlaylists);
    // Makes sure the clicks did change the dialog's own settings; otherwise the check after Escape
    // would prove nothing.
    ASSERT_NE(dialog->settings(), before);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(form->CopySettings, before);
    EXPECT_TRUE(dialogGone());
}

// The whole road in the window: the options chosen in the dialog, then Copy,
// then Copy again, which finds every song there.
TEST_F(CopyOptions, ArtistAlbumRunWritesItsPlaylistAndARunAgainFindsEverySongThere)
{
    testsupport::LibrarySpec library = songs(3); // Song A by Bo, Song B by Ann, Song C by Bo
    for (testsupport::SongSpec &song : library.songs) {
        song.album = u"Blue";
        // Five bytes, the length of the sssss that each copy is expected to hold.
        song.details.FileSize = 5;
    }
    library.songs[1].details.TrackNumber = 4;
    // Entry 102 is Song C and 100 is Song A, so the playlist runs against the library's order. No
    // song has the number 999, and that entry must be left out of the written file.
    library.playlists = {{u"Mix", {102, 100, 999}}};
    plugIn(kSerial, library, 5);
    openWindow();
    form->LastCopyFolder = outFolder.string();
    ASSERT_TRUE(waitUntil([&] { return form->LibraryLoaded && form->iPad->GetSongCount() == 3; }));
    CopyOptionsDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    clickMark(dialog->InArtistAlbumFolders);
    clickMark(dialog->WritePlaylists);
    QTest::mouseClick(dialog->Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);

    DialogHooks::setAnswerReportAtOnce(true);
    // Marks the three rows, answers the file dialog and waits until the report has been shown the
    // given number of times. The count must go up with each run: waiting for 1 again would succeed
    // at once, before the second copy is done.
    const auto copyEverySong = [&](int showing) {
        form->AdvStringGridSong->SetRowsSelected(1, 3, true);
        // Only the folder of this answer matters in the folder layout; the copies get names of
        // their own.
        DialogHooks::setNextFileName(out("any name.mp3"));
        QTest::mouseClick(form->ButtonCopy, Qt::LeftButton);
        return waitUntil([&] { return form->FormReport->Showings() == showing; });
    };
    ASSERT_TRUE(copyEverySong(1));
    // Only Song B has a track number, so only its name starts with one, padded to 04.
    const QStringList files = {out("Bo/Blue/Song A.mp3"), out("Ann/Blue/04 Song B.mp3"), out("Bo/Blue/Song C.mp3")};
    for (const QString &file : files)
        EXPECT_TRUE(testsupport::fileHolds(file.toStdString(), "sssss")) << file.toStdString();
    EXPECT_EQ(form->Notifier->Caption(), "Copy Finished");
    // The songs keep the playlist's order, C before A, and entry 999 leaves no line. The paths are
    // relative to the folder the playlist lies in, not absolute.
    EXPECT_TRUE(testsupport::fileHolds(out("Mix.m3u8").toStdString(), "#EXTM3U\n"
                                                                      "#EXTINF:-1,Bo - Song C\nBo/Blue/Song C.mp3\n"
                                                                      "#EXTINF:-1,Bo - Song A\nBo/Blue/Song A.mp3\n"));

    ASSERT_TRUE(copyEverySong(2));
    // Skip came on with the folder layout, so the second run copies nothing and counts all three
    // songs as present.
    EXPECT_EQ(form->Notifier->Caption(), "Copy Finished: 0 copied, 3 already there");
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(form->FormReport->Reporter->Cell(1, row), "Already There");
    // The whole folder listing is compared, so a second copy under another name would show up too.
    EXPECT_EQ(testsupport::fileNamesIn(outFolder / "Bo/Blue"), (std::vector<std::string>{"Song A.mp3", "Song C.mp3"}));
}

// One settings file and the options a window must start with. The name becomes part of the test's
// name, so it has to be unique and made of letters, digits or underscores.
struct SettingsFileCase {
    const char *name;
    const char *contents; // nullptr: no settings file
    TCopySettings expected;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const SettingsFileCase &c, std::ostream *out) { *out << c.name; }

class CopySettingsFile : public MainWindowFixture, public testing::WithParamInterface<SettingsFileCase> {};

TEST_P(CopySettingsFile, GivesTheOptionsItHoldsAndDefaultsForWhatItLacks)
{
    // Written before the window opens, because the options are read then. The stream is a
    // temporary that closes at the end of the statement, so the text is in the file by that time.
    if (GetParam().contents)
        std::ofstream(programFolder / "ipdesp.dll") << GetParam().contents;
    EXPECT_EQ(openWindow().CopySettings, GetParam().expected);
}

// A missing SkipExisting takes the layout's default, on for artist-album and off for title, while
// a missing WritePlaylists is off. Section and key names match in any case, but the layout's value
// must match exactly: Artist-Album, albums and an empty value all give title, and with it skip
// off. In the last case SkipExisting=yes does not count as on.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopySettingsFile,
    testing::Values(
        SettingsFileCase{"NoFile", nullptr, {TCopyLayout::Title, false, false}},
        SettingsFileCase{"FileOfAnEarlierVersion", "[CopyOut]\nLastFolder=/music\n[Window]\nWidth=800\n",
                         {TCopyLayout::Title, false, false}},
        SettingsFileCase{"FolderLayoutSkipsUnlessToldNot", "[CopyOut]\nLayout=artist-album\n",
                         {TCopyLayout::ArtistAlbum, true, false}},
        SettingsFileCase{"FolderLayoutToldNotToSkip",
                         "[CopyOut]\nLayout=artist-album\nSkipExisting=0\nWritePlaylists=1\n",
                         {TCopyLayout::ArtistAlbum, false, true}},
        SettingsFileCase{"TitleLayoutToldToSkip", "[CopyOut]\nLayout=title\nSkipExisting=1\n",
                         {TCopyLayout::Title, true, false}},
        SettingsFileCase{"KeyNamesInAnyCase", "[copyout]\nlayout=artist-album\nwriteplaylists=1\n",
                         {TCopyLayout::ArtistAlbum, true, true}},
        SettingsFileCase{"UnknownLayoutIsTitle", "[CopyOut]\nLayout=albums\n", {TCopyLayout::Title, false, false}},
        SettingsFileCase{"LayoutNameInOtherCaseIsUnknown", "[CopyOut]\nLayout=Artist-Album\n",
                         {TCopyLayout::Title, false, false}},
        SettingsFileCase{"EmptyLayoutIsTitle", "[CopyOut]\nLayout=\nSkipExisting=yes\n",
                         {TCopyLayout::Title, false, false}}),
    [](const testing::TestParamInfo<SettingsFileCase> &info) { return std::string(info.param.name); });

} // namespace

// The keyboard of TFormMain: the Tab order, the shortcuts, and the names a
// screen reader announces.
#include "FrmMain.h"

#include <QKeyEvent>
#include <QShortcut>

#include "controls/TCVKButton.h"
#include "controls/TCVKButtonList.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TSunSafeEdit.h"
#include "controls/TXP_ButtonSmall.h"

void TFormMain::CreateKeyboardControls()
{
    // The way the eye reads the window: search, songs, the lists with their
    // tabs, Copy, and the title bar last.
    const QList<QWidget *> order{Edit1,        AdvStringGridSong, TabArtist,  TabAlbum,        TabPlaylist,
                                 TabFileType,  ArtistList,        AlbumList,  PlaylistList,    FileTypeList,
                                 ButtonCopy,   XP_ButtonSmall2,   XP_ButtonSmall1};
    for (qsizetype n = 1; n < order.size(); ++n)
        setTabOrder(order[n - 1], order[n]);
    // Tab never lands on Close, so no run of Tabs and a Space ends the
    // program; the mouse, the window system's close (Alt+F4) and a screen
    // reader's press still reach it.
    XP_ButtonSmall3->setFocusPolicy(Qt::NoFocus);

    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        Edit1->setFocus(Qt::ShortcutFocusReason);
        Edit1->selectAll();
    });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this), &QShortcut::activated, this,
            &TFormMain::CopyoutSongClick);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &TFormMain::OpenHelpPage);
}

void TFormMain::ApplyAccessibleNames()
{
    AdvStringGridSong->setAccessibleName(QStringLiteral("Songs"));
    Edit1->setAccessibleName(QStringLiteral("Search"));
    // Each list is named after its tab.
    for (const auto &[list, tab] : {std::pair{ArtistList, TabArtist}, std::pair{AlbumList, TabAlbum},
                                    std::pair{PlaylistList, TabPlaylist}, std::pair{FileTypeList, TabFileType}})
        list->setAccessibleName(tab->Caption());
}

bool TFormMain::SongGridKeyCopies(const QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    return enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

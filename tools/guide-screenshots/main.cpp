// guide-screenshots: takes the user guide's pictures from the real main window
// on the demo program folder, with its simulated iPad.
//   guide-screenshots DEMO_FOLDER IMAGE_FOLDER COPY_FOLDER
// Dialogs are answered through the window's hooks; the copy goes into
// COPY_FOLDER. Exits non-zero when the window never shows songs.
#include "browser/CopyOptionsDialog.h"
#include "browser/DialogHooks.h"
#include "browser/FrmMain.h"
#include "browser/FrmReport.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TSunSafeEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

bool Save(QWidget *widget, const QString &file)
{
    QApplication::processEvents();
    const bool saved = widget->grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

// Clicks the first row of a grid whose cells hold text; false when none does.
bool ClickRow(TITunesStringGrid *grid, const QString &text)
{
    for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
        for (int column = 0; column < grid->ColCount(); ++column)
            if (grid->Cell(column, row) == text) {
                const QModelIndex index = grid->model()->index(row - grid->FixedRows(), column);
                grid->scrollTo(index);
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
                return true;
            }
    return false;
}

void ClickRowNumber(TITunesStringGrid *grid, int row, Qt::KeyboardModifiers modifiers = {})
{
    const QModelIndex index = grid->model()->index(row - grid->FixedRows(), 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect(index).center());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 4) {
        std::fprintf(stderr, "usage: guide-screenshots DEMO_FOLDER IMAGE_FOLDER COPY_FOLDER\n");
        return 2;
    }
    const QString images = QString::fromLocal8Bit(argv[2]);
    const QString copyFolder = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(images);
    QDir().mkpath(copyFolder);
    DialogHooks::arm();

    TFormMain::Options options;
    options.programDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toStdString() + "/";
    TFormMain form(options);
    form.show();
    if (!QTest::qWaitFor([&] { return form.LibraryLoaded && form.AdvStringGridSong->RowCount() > 1; }, 60000)) {
        std::fprintf(stderr, "the window shows no songs\n");
        return 1;
    }
    QTest::qWait(500);

    // A few songs marked, as a user does before copying.
    ClickRowNumber(form.AdvStringGridSong, 2);
    for (int row : {3, 5})
        ClickRowNumber(form.AdvStringGridSong, row, Qt::ControlModifier);
    bool ok = Save(&form, images + "/main-window.png");

    ok = ClickRow(form.ArtistList, QStringLiteral("The Harbour Lights")) && ok;
    ok = Save(&form, images + "/artist-list.png") && ok;
    ClickRowNumber(form.ArtistList, form.ArtistList->FixedRows()); // "All ..."

    QTest::keyClicks(form.Edit1, QStringLiteral("Harbour"));
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    ok = Save(&form, images + "/search.png") && ok;

    // The copy options as a person sets them for a library in folders;
    // left with Escape, so the copy below names its songs by title.
    form.LastCopyFolder = copyFolder.toStdString();
    form.CopyOptions1Click();
    if (auto *options = form.findChild<CopyOptionsDialog *>()) {
        options->InArtistAlbumFolders->click();
        options->WritePlaylists->click();
        QApplication::setActiveWindow(options);
        QTest::qWait(200);
        ok = Save(options, images + "/copy-options.png") && ok;
        QTest::keyClick(options, Qt::Key_Escape);
    } else {
        std::fprintf(stderr, "the Copy Options dialog did not open\n");
        ok = false;
    }

    // The copy: the report comes up modally at the end; take it from there.
    form.AdvStringGridSong->SetRowsSelected(form.AdvStringGridSong->FixedRows(),
                                            form.AdvStringGridSong->FixedRows() + 5, true);
    // The save dialog as it opens after an earlier run into the copy folder;
    // Enter on what it proposes copies there.
    DialogHooks::setRealSaveDialog([&](QFileDialog &dialog) {
        QApplication::setActiveWindow(&dialog);
        ok = Save(&dialog, images + "/save-dialog.png") && ok;
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    });
    // The demo iPad answers slowly here (the script's ReadDelayMs), so the
    // run is caught once its figures can tell the time left.
    bool runTaken = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!runTaken && form.CopyInProgress() && form.ProgressFigures->text().endsWith(QStringLiteral(" left"))) {
            runTaken = true;
            ok = Save(&form, images + "/copying.png") && ok;
        }
        if (form.FormReport->isVisible()) {
            poll.stop();
            ok = Save(form.FormReport, images + "/report.png") && ok;
            form.FormReport->close();
        }
    });
    poll.start(100);
    form.ButtonCopyClick();
    if (!QTest::qWaitFor([&] { return !form.CopyInProgress() && !poll.isActive(); }, 60000)) {
        std::fprintf(stderr, "the copy did not end with a report\n");
        ok = false;
    }
    if (!runTaken) {
        std::fprintf(stderr, "the copy ended before its figures told the time left\n");
        ok = false;
    }

    form.close();
    return ok ? 0 : 1;
}

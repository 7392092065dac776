#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "core/CopyRun.h"

class QAction;
class TITunesStringGrid;
class TSunPopupMenu;
class TXP_Button;
class TXP_ButtonSmall;

// The copy report: each song of the run with the local path it was copied to
// or the text of what became of it. Made once with the main window and shown
// again (modally) at the end of every run.
//
// It keeps a reference to the run's entries, set before each showing; it
// never changes them, and the run empties them only after the report has
// closed.
// Threading: UI thread only. Ownership: a Qt child of the main window; owns
// its controls, not the entries.
class TFormReport : public QDialog {
    Q_OBJECT
public:
    // The report's size, and the colour values of its background and of
    // every other row (red in the low byte).
    static constexpr int kClientWidth = 431;
    static constexpr int kClientHeight = 277;
    static constexpr int kBackgroundValue = 15064027;
    static constexpr int kBandValue = 16708589;

    explicit TFormReport(QWidget *mainWindow);

    // The run to report: its entries and the folder it copied into.
    void SetRun(const std::vector<core::TCopyEntry> &entries, std::string folder)
    {
        Entries = &entries;
        RunFolder = std::move(folder);
    }

    // FormShow, then waits until the report is closed.
    void ShowModal();
    // FormShow and shows the report without waiting (for tests).
    void ShowModeless();
    // How often it has been shown.
    int Showings() const { return ShowingCount; }

    void FormCreate();
    // The texts of its buttons and menu from the text table; the main window
    // applies them again once its language file is loaded.
    void ApplyLngTexts();
    void FormShow();
    // Opens the run's folder and closes the report; with no song there
    // (copied or found) there is nothing to open.
    void OpenDirClick();
    void CloseButtonClick();
    void CVKButtonSmall1Click(); // minimise
    void CVKButtonSmall2Click(); // close
    void CVKButtonSmall3Click(); // help
    // The folder "Open Directory" opens; empty when no song is there.
    QString ReportFolder() const;

    TITunesStringGrid *Reporter = nullptr;
    TXP_Button *OpenDir = nullptr;
    TXP_Button *CloseButton = nullptr;
    TXP_ButtonSmall *CVKButtonSmall1 = nullptr;
    TXP_ButtonSmall *CVKButtonSmall2 = nullptr;
    TXP_ButtonSmall *CVKButtonSmall3 = nullptr;
    TSunPopupMenu *SunPopupreport = nullptr;
    QAction *SelectAllAlbum = nullptr; // its item "Open Directory"

signals:
    // The help button: the owner opens the help page.
    void HelpRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The controls at the report's current size: the list takes what the
    // design size leaves over.
    void PlaceControls();
    // The path column takes what the title column leaves of the viewport.
    void FitPathColumn();
    void SunImage3MouseMove();
    void ApplyRoundedShape();

    const std::vector<core::TCopyEntry> *Entries = nullptr;
    std::string RunFolder;
    int ShowingCount = 0;
};

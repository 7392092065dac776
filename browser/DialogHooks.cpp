/*
 * Routes dialogs and opened addresses through one process-wide State, whose armed flag decides
 * between real Qt calls and canned replies. While armed, a message, question or save dialog first
 * runs the waiting action, then records its text, then takes the front of its queue. A save dialog
 * with a drive function is the exception: it is shown for real whether armed or not.
 */
#include "DialogHooks.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

#include "DesktopIdentity.h"
#include "SaveFolderDialog.h"

#include <deque>
#include <utility>

namespace DialogHooks {
namespace {

// The initial values are the resting state, as arm() and disarm() both reset by assigning a fresh
// State.
struct State {
    bool armed = false;
    bool reportAtOnce = false;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> fileNames;
    QStringList shown;
    QList<QUrl> opened;
    std::function<void()> whileNextDialogOpen;
    std::function<void(QFileDialog &)> realSaveDialog;
    bool urlsOpen = true;
};

State &state()
{
    static State instance;
    return instance;
}

// What a test let happen while the dialog is open; its state is taken
// first, as the action may queue further answers.
void runWhileOpen()
{
    if (const auto action = std::exchange(state().whileNextDialogOpen, {}))
        action();
}

} // namespace

void message(QWidget *parent, const QString &text)
{
    if (state().armed) {
        // Runs before the text is recorded, so a message shown by the action comes earlier in
        // shownMessages().
        runWhileOpen();
        state().shown << text;
        return;
    }
    QMessageBox::information(parent, QString::fromUtf8(kProgramName), text);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &text, QMessageBox::Icon icon)
{
    if (state().armed) {
        runWhileOpen();
        state().shown << text;
        // Looked up only after the action has run, so an answer it queues can still serve this
        // question.
        if (state().answers.empty())
            return QMessageBox::No;
        const auto answer = state().answers.front();
        state().answers.pop_front();
        return answer;
    }
    QMessageBox box(icon, QString::fromUtf8(kProgramName), text, QMessageBox::Yes | QMessageBox::No, parent);
    // Enter gives No, and so does Escape, as No is the only rejecting button.
    box.setDefaultButton(QMessageBox::No);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &fileName,
                     const QString &filter)
{
    // Taken out at once, so it drives one dialog only. The queued file names and the waiting
    // action are left for later dialogs.
    auto drive = std::exchange(state().realSaveDialog, {});
    if (state().armed && !drive) {
        runWhileOpen();
        state().shown << caption;
        if (state().fileNames.empty())
            return {};
        const QString name = state().fileNames.front();
        state().fileNames.pop_front();
        return name;
    }
    QPointer<QFileDialog> dialog = SaveFolderDialog::make(parent, caption, folder, fileName, filter);
    // exec() blocks, so the call is posted to run inside its event loop. With the dialog as
    // context, it is dropped if the dialog is destroyed first.
    if (drive)
        QTimer::singleShot(0, dialog, [dialog, drive] { drive(*dialog); });
    const bool chosen = dialog->exec() == QDialog::Accepted;
    // The dialog may have gone with its parent while it was open.
    if (!dialog)
        return {};
    // Copied before the dialog is deleted.
    const QStringList files = dialog->selectedFiles();
    delete dialog;
    return chosen && !files.isEmpty() ? files.front() : QString();
}

bool openUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // Checked before the armed branch, so a refused address is not recorded in openedUrls()
    // either.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("file"))
        return false;
    if (state().armed) {
        state().opened << url;
        return state().urlsOpen;
    }
    return QDesktopServices::openUrl(url);
}

bool openUrlOrTell(QWidget *parent, const QUrl &url, const QString &cannotOpen)
{
    if (openUrl(url))
        return true;
    message(parent, cannotOpen.arg(url.isLocalFile() ? url.toLocalFile() : url.toString()));
    return false;
}

bool answerReportAtOnce()
{
    return state().armed && state().reportAtOnce;
}

void arm()
{
    // Drops leftover answers, file names, records and actions of an earlier test, and lets
    // addresses open again.
    state() = State{};
    state().armed = true;
}

void disarm()
{
    state() = State{};
}

bool armed()
{
    return state().armed;
}

void setNextAnswer(QMessageBox::StandardButton answer)
{
    state().answers.push_back(answer);
}

void setNextFileName(const QString &fileName)
{
    state().fileNames.push_back(fileName);
}

void setRealSaveDialog(std::function<void(QFileDialog &)> drive)
{
    state().realSaveDialog = std::move(drive);
}

void setUrlsOpen(bool open)
{
    state().urlsOpen = open;
}

void setAnswerReportAtOnce(bool atOnce)
{
    state().reportAtOnce = atOnce;
}

void setWhileNextDialogOpen(std::function<void()> action)
{
    state().whileNextDialogOpen = std::move(action);
}

QStringList shownMessages()
{
    return state().shown;
}

QList<QUrl> openedUrls()
{
    return state().opened;
}

void clearRecords()
{
    // Clears only what was recorded; queued answers and the armed flag stay.
    state().shown.clear();
    state().opened.clear();
}

} // namespace DialogHooks

#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QFileDialog;
class QWidget;

// Every dialog of the program, and every address or folder it opens, goes
// through these helpers, so tests can answer them without blocking.
//
// In normal use they show the real dialog. Once a test calls arm(), nothing
// is shown: a question takes the next queued answer (No when none is
// queued), a file dialog the next queued file name (cancelled when none) or
// is shown for real to a test that asked to drive it, and what would have
// been shown or opened is recorded.
// Threading: UI thread only. Ownership: none; the state is process-wide.
namespace DialogHooks {

// The program's dialogs.
void message(QWidget *parent, const QString &text);                              // an OK box
QMessageBox::StandardButton question(QWidget *parent, const QString &text,
                                     QMessageBox::Icon icon = QMessageBox::Question); // Yes or No
// A save dialog (SaveFolderDialog) opened in folder; the chosen file name,
// or empty when cancelled.
QString saveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &fileName,
                     const QString &filter = {});
// Opens an http/https address in the browser or a local folder in the file
// browser; other schemes are refused (false).
bool openUrl(const QUrl &url);
// openUrl, and when nothing opened it, a message: cannotOpen with %1 the
// folder or address, so the user can open it by hand.
bool openUrlOrTell(QWidget *parent, const QUrl &url, const QString &cannotOpen);
// Whether the report window is shown modelessly and closed at once (tests).
bool answerReportAtOnce();

// For tests.
void arm();    // from now on nothing is shown; starts empty
void disarm(); // back to real dialogs
bool armed();
void setNextAnswer(QMessageBox::StandardButton answer);
void setNextFileName(const QString &fileName);
// The next save dialog is the real one; drive runs once it is open (type
// into it, click it) and it returns what the dialog gives.
void setRealSaveDialog(std::function<void(QFileDialog &)> drive);
// Whether openUrl finds a program that opens what it is given (true).
void setUrlsOpen(bool open);
void setAnswerReportAtOnce(bool atOnce);
// Runs action once inside the next dialog, as if it came (a connector
// message, say) while that dialog was open.
void setWhileNextDialogOpen(std::function<void()> action);
QStringList shownMessages(); // texts of messages and questions, in order
QList<QUrl> openedUrls();
void clearRecords();

} // namespace DialogHooks

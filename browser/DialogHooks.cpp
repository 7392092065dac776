#include "DialogHooks.h"

#include <QDesktopServices>
#include <QFileDialog>

#include <deque>
#include <utility>

namespace DialogHooks {
namespace {

struct State {
    bool armed = false;
    bool reportAtOnce = false;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> fileNames;
    QStringList shown;
    QList<QUrl> opened;
    std::function<void()> whileNextDialogOpen;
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
        runWhileOpen();
        state().shown << text;
        return;
    }
    QMessageBox::information(parent, QStringLiteral("Olvarn Corvisk"), text);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &text, QMessageBox::Icon icon)
{
    if (state().armed) {
        runWhileOpen();
        state().shown << text;
        if (state().answers.empty())
            return QMessageBox::No;
        const auto answer = state().answers.front();
        state().answers.pop_front();
        return answer;
    }
    QMessageBox box(icon, QStringLiteral("Olvarn Corvisk"), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &fileName, const QString &filter)
{
    if (state().armed) {
        runWhileOpen();
        state().shown << caption;
        if (state().fileNames.empty())
            return {};
        const QString name = state().fileNames.front();
        state().fileNames.pop_front();
        return name;
    }
    return QFileDialog::getSaveFileName(parent, caption, fileName, filter);
}

bool openUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("file"))
        return false;
    if (state().armed) {
        state().opened << url;
        return true;
    }
    return QDesktopServices::openUrl(url);
}

bool answerReportAtOnce()
{
    return state().armed && state().reportAtOnce;
}

void arm()
{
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
    state().shown.clear();
    state().opened.clear();
}

} // namespace DialogHooks

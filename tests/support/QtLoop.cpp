/*
 * Polls a condition while pumping Qt events, against a steady-clock deadline.
 */
#include "QtLoop.h"

#include <QCoreApplication>
#include <QThread>

namespace testsupport {

bool serveQtUntil(const std::function<bool()> &done, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        // Reached only after done() said no, so a condition already true wins even with zero
        // patience.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace testsupport

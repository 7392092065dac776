// corvisk, the main window: creates TFormMain (which starts the connector)
// and runs Qt's loop until the window closes.
#include <QApplication>
#include <QSocketNotifier>

#include "FrmMain.h"
#include "platform/BrokenPipes.h"
#include "platform/TerminationSignals.h"

#include <memory>

int main(int argc, char *argv[])
{
    // Started from a pipe whose reader goes (corvisk | head), we keep running
    // and still end the connector on close.
    platform::ignoreBrokenPipes();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Olvarn Fenmarl"));
    // A request to end from outside the window (the session ending, kill)
    // takes the road of the close button, so the connector ends with us.
    // Taken in from before the connector starts.
    const int endRequestDescriptor = platform::terminationSignalDescriptor();
    TFormMain form;
    std::unique_ptr<QSocketNotifier> endRequests;
    if (endRequestDescriptor >= 0) {
        endRequests = std::make_unique<QSocketNotifier>(endRequestDescriptor, QSocketNotifier::Read);
        QObject::connect(endRequests.get(), &QSocketNotifier::activated, &form, [&form] {
            if (platform::takeTerminationSignals())
                form.close();
        });
    }

    form.show();
    return QApplication::exec();
}

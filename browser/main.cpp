// corvisk, the main window: creates TFormMain (which starts the connector)
// and runs Qt's loop until the window closes.
#include <QApplication>

#include "FrmMain.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Olvarn Fenmarl"));
    TFormMain form;
    form.show();
    return QApplication::exec();
}

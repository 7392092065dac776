// GoogleTest with a QApplication, for tests of windows (offscreen).
#include <QApplication>

#include <gtest/gtest.h>

// Closing a window must not end anything: tests close windows and go on.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}

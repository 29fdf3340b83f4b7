// The yardstick for the launch benchmark: an empty phone-sized Qt Widgets
// window that prints the same line as the app once its first frame is painted,
// then quits.
#include "FirstFrameWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    FirstFrameWindow window;
    window.resize(320, 568);
    window.show();
    return application.exec();
}

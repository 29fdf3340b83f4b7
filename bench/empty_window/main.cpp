// The yardstick for the launch benchmark: an empty phone-sized Qt Widgets
// window that prints the same line as the app once its first frame is painted,
// then quits.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class EmptyWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (reported_) return;
        reported_ = true;
        // After this paint has finished, as the app does.
        QTimer::singleShot(0, this, [] {
            std::puts("sivarond: first screen shown");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    EmptyWindow window;
    window.resize(320, 568);
    window.show();
    return application.exec();
}

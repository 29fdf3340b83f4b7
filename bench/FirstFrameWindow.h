#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

// A top-level window for the launch benchmark's yardsticks: once its first
// frame is painted, it prints the same line as the app and quits.
class FirstFrameWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (reported_) return;
        reported_ = true;
        // After this paint has finished (children included), as the app does.
        QTimer::singleShot(0, this, [] {
            std::puts("sivarond: first screen shown");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    bool reported_ = false;
};

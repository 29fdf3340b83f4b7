#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace app {

// The desktop's background and foreground: the app is in the background
// while its window is minimised or hidden. Reports each change of that state
// from the moment it is made, so make it once the window is shown.
class BackgroundWatcher final : public QObject {
public:
    BackgroundWatcher(QWidget* window, std::function<void()> onBackground, std::function<void()> onForeground);
    ~BackgroundWatcher() override;

    bool InBackground() const { return background_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool WindowInBackground() const;

    QPointer<QWidget> window_;
    std::function<void()> onBackground_;
    std::function<void()> onForeground_;
    bool background_ = false;
};

}  // namespace app

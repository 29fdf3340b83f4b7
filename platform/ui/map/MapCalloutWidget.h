#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QLabel;

namespace platform::ui {

class CalloutAccessory;

// The bubble a map view opens over a selected pin: a picture or button at
// each side, the title, and an optional detail view under the title. Its tip
// points down at the spot given to PointAt.
class MapCalloutWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kObjectName = "mapCallout";
    static constexpr const char* kTitleName = "calloutTitle";
    static constexpr const char* kLeftAccessoryName = "calloutLeftAccessory";
    static constexpr const char* kRightAccessoryName = "calloutRightAccessory";
    static constexpr int kTipHeight = 10;
    static constexpr int kTitleFontSize = 15;
    static constexpr int kMinimumTitleFontSize = 11;

    // Called with the accessory whose button the user pressed.
    using ControlHandler = std::function<void(const std::shared_ptr<CalloutAccessory>& control)>;

    explicit MapCalloutWidget(QWidget* parent);
    ~MapCalloutWidget() override;

    // Builds the content; `detail` is borrowed until Clear or the next Fill.
    void Fill(const std::string& title, std::shared_ptr<CalloutAccessory> left, std::shared_ptr<CalloutAccessory> right,
              QWidget* detail, ControlHandler onControl);
    // Gives the detail view back (unparented, hidden) and drops the content.
    void Clear();
    // Places the bubble so that its tip touches `tip` (parent coordinates),
    // kept inside the parent sideways.
    void PointAt(QPoint tip);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Presses on the bubble stay with it: they are no taps on the map below.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QWidget* MakeAccessory(const std::shared_ptr<CalloutAccessory>& accessory, const char* name);
    void Arrange();

    QPointer<QLabel> title_;
    QPointer<QWidget> left_;
    QPointer<QWidget> right_;
    QPointer<QWidget> detail_;
    std::shared_ptr<CalloutAccessory> rightAccessory_;
    std::shared_ptr<CalloutAccessory> leftAccessory_;
    ControlHandler onControl_;
    int tipX_ = 0;  // in own coordinates
};

}  // namespace platform::ui

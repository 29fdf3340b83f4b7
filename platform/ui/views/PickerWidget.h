#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform::ui {

class PickerViewModel;

// The widget behind a picker view: one wheel per component, painted or made
// of the model's row views for the rows on screen only. Layouts name it by
// kClassName.
class PickerWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool showsSelectionIndicator READ ShowsSelectionIndicator WRITE SetShowsSelectionIndicator)

public:
    static constexpr const char* kClassName = "PickerWidget";

    explicit PickerWidget(QWidget* parent = nullptr);
    ~PickerWidget() override;

    void SetModel(std::shared_ptr<PickerViewModel> model);
    const std::shared_ptr<PickerViewModel>& Model() const { return model_; }

    int ComponentCount() const { return static_cast<int>(wheels_.size()); }
    int RowCount(int component) const;
    int SelectedRow(int component) const;
    void SelectRow(int row, int component, bool animated);

    bool ShowsSelectionIndicator() const { return indicator_; }
    void SetShowsSelectionIndicator(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Row {
        std::unique_ptr<QWidget> view;  // none: the row shows its title
        QString title;
    };
    struct Wheel {
        int rows = 0;
        int rowHeight = 0;
        double position = 0;  // the row in the middle; between rows while turning
        int target = 0;       // the row it rests on or turns to
        int reported = 0;     // the last row the model heard of, or that code selected
        int wheelAngle = 0;   // mouse wheel turn not yet a whole row
        QPointer<QVariantAnimation> turn;
        std::map<int, Row> shown;  // the rows on screen
    };

    bool Valid(int component) const { return component >= 0 && component < ComponentCount(); }
    int ComponentAt(const QPoint& point) const;
    QRect ColumnRect(int component) const;
    int RowTop(const Wheel& wheel, int row) const;
    // Turns the wheel to `row`; the model hears of it when it rests there,
    // unless code selected that row.
    void TurnTo(int component, int row);
    void StopTurning(Wheel& wheel);
    void Rest(int component);
    void SetPosition(int component, double position);
    void UpdateRows(int component);

    std::shared_ptr<PickerViewModel> model_;
    std::vector<Wheel> wheels_;
    bool indicator_ = false;

    // The drag from a press until its release.
    std::optional<int> pressComponent_;
    QPoint pressAt_;
    double pressPosition_ = 0;
    bool dragging_ = false;
    QElapsedTimer clock_;
    std::vector<std::pair<qint64, double>> samples_;  // (ms, position) of the latest moves
};

}  // namespace platform::ui

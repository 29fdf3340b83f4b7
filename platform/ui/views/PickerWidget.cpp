/*
 * Shows one vertical wheel per component and turns it by drag, click, mouse wheel or code. A wheel
 * has a fractional position, the row now in the middle, and a whole target row that it rests on or
 * heads for. Position changes pass through SetPosition, which refreshes the rows on screen and
 * repaints the column. User input ends in TurnTo, which animates the position and finishes in
 * Rest, where the model hears of a newly chosen row. Calls into the model run inside RunGuarded.
 */
#include "platform/ui/views/PickerWidget.h"

#include "platform/dispatch/Guard.h"
#include "platform/ui/views/PickerView.h"
#include "platform/ui/views/PickerViewModel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::ui {

namespace {

constexpr int kWheelNotch = 120;
// A flick carries the wheel on by its speed over this long.
constexpr double kFlickMs = 250;
// Older samples are dropped on each move and again on release, so a flick's speed comes from the
// last 100 ms only.
constexpr qint64 kVelocityWindowMs = 100;
constexpr double kFarthestFade = 0.35;

// With no rows the upper bound stays 0, since std::clamp must not get a high end below its low
// end.
int Clamp(int row, int rows) { return std::clamp(row, 0, std::max(0, rows - 1)); }

}  // namespace

PickerWidget::PickerWidget(QWidget* parent) : QWidget(parent) { clock_.start(); }

// The animations are child objects and outlive the members, so they are cut off while wheels_
// still exists.
PickerWidget::~PickerWidget() {
    for (auto& wheel : wheels_) StopTurning(wheel);
}

// Starts over with every wheel at row 0. Turns are stopped and the press forgotten first, because
// both refer to wheels by an index into the old wheels_.
void PickerWidget::SetModel(std::shared_ptr<PickerViewModel> model) {
    for (auto& wheel : wheels_) StopTurning(wheel);
    wheels_.clear();
    pressComponent_.reset();
    model_ = std::move(model);
    // The local copy keeps the model alive during the calls, even if one of them replaces model_.
    const auto current = model_;
    if (current) {
        PickerView self(this);
        const int components = dispatch::RunGuarded(
            "ui: picker model GetComponentCount", [&] { return current->GetComponentCount(self); }, 0);
        wheels_.resize(std::max(0, components));
        for (int c = 0; c < ComponentCount(); ++c) {
            Wheel& wheel = wheels_[c];
            wheel.rows = std::max(
                0, dispatch::RunGuarded(
                       "ui: picker model GetRowsInComponent", [&] { return current->GetRowsInComponent(self, c); }, 0));
            const double height = dispatch::RunGuarded(
                "ui: picker model GetRowHeight", [&] { return current->GetRowHeight(self, c); },
                PickerViewModel::kDefaultRowHeight);
            // At least 1, because RowTop's callers and the drag code divide by the row height.
            wheel.rowHeight = std::max(1, static_cast<int>(std::lround(height)));
        }
    }
    // Views and titles are asked for only now, when every wheel has its row count and height.
    for (int c = 0; c < ComponentCount(); ++c) UpdateRows(c);
    update();
}

int PickerWidget::RowCount(int component) const { return Valid(component) ? wheels_[component].rows : 0; }

// Gives the target, so a turning wheel already answers with the row it is heading for; -1 when
// there is no such wheel or it is empty.
int PickerWidget::SelectedRow(int component) const {
    if (!Valid(component) || wheels_[component].rows == 0) return -1;
    return wheels_[component].target;
}

// A row out of range goes to the nearest end: 12 of 10 rows becomes 9. Setting reported before the
// turn is what keeps Rest from telling the model.
void PickerWidget::SelectRow(int row, int component, bool animated) {
    if (!Valid(component) || wheels_[component].rows == 0) return;
    Wheel& wheel = wheels_[component];
    row = Clamp(row, wheel.rows);
    wheel.reported = row;
    if (animated) {
        TurnTo(component, row);
        return;
    }
    StopTurning(wheel);
    wheel.target = row;
    SetPosition(component, row);
}

void PickerWidget::SetShowsSelectionIndicator(bool shown) {
    indicator_ = shown;
    update();
}

// Only x counts. With three components in a width of 300, x = 100 gives 100 * 3 / 300 = 1.
int PickerWidget::ComponentAt(const QPoint& point) const {
    if (wheels_.empty() || width() <= 0 || point.x() < 0 || point.x() >= width()) return -1;
    return std::min(ComponentCount() - 1, point.x() * ComponentCount() / width());
}

// Both edges use the same formula, so neighbouring columns meet without gaps: a width of 100 split
// in three has edges at 0, 33, 66 and 100.
QRect PickerWidget::ColumnRect(int component) const {
    const int left = component * width() / std::max(1, ComponentCount());
    const int right = (component + 1) * width() / std::max(1, ComponentCount());
    return QRect(left, 0, right - left, height());
}

// In a height of 200 with rows of 40 and position 2, row 2 starts at 80 and row 3 at 120; at
// position 2.5 row 2 has moved up to 60.
int PickerWidget::RowTop(const Wheel& wheel, int row) const {
    const double middle = height() / 2.0;
    return static_cast<int>(std::lround(middle - wheel.rowHeight / 2.0 + (row - wheel.position) * wheel.rowHeight));
}

void PickerWidget::TurnTo(int component, int row) {
    Wheel& wheel = wheels_[component];
    row = Clamp(row, wheel.rows);
    StopTurning(wheel);
    wheel.target = row;
    const double distance = std::abs(row - wheel.position);
    // Already there: Rest is called directly, so a drag that ends exactly on a row is still
    // reported.
    if (distance < 1e-6) {
        Rest(component);
        return;
    }
    auto* turn = new QVariantAnimation(this);
    turn->setStartValue(wheel.position);
    turn->setEndValue(static_cast<double>(row));
    // Longer turns take more time up to a limit: 2 rows take 250 ms, 8 or more take 550 ms.
    turn->setDuration(150 + static_cast<int>(50 * std::min(distance, 8.0)));
    turn->setEasingCurve(QEasingCurve::OutCubic);
    connect(turn, &QVariantAnimation::valueChanged, this,
            [this, component](const QVariant& value) { SetPosition(component, value.toDouble()); });
    connect(turn, &QVariantAnimation::finished, this, [this, component] { Rest(component); });
    wheel.turn = turn;
    turn->start(QAbstractAnimation::DeleteWhenStopped);
}

// Leaves position and target as they are. The signals are disconnected before stop(), so a stopped
// turn cannot reach Rest and report a row.
void PickerWidget::StopTurning(Wheel& wheel) {
    if (!wheel.turn) return;
    QVariantAnimation* turn = wheel.turn;
    wheel.turn.clear();
    turn->disconnect(this);
    turn->stop();  // deletes it
}

void PickerWidget::Rest(int component) {
    if (!Valid(component)) return;
    Wheel& wheel = wheels_[component];
    wheel.turn.clear();
    SetPosition(component, wheel.target);
    // Code that selects a row records it as reported, so only the user's turns get here.
    if (wheel.target == wheel.reported) return;
    // Recorded before the call, so if Selected itself calls SelectRow, the row chosen there stays
    // the recorded one.
    wheel.reported = wheel.target;
    const auto model = model_;
    if (!model) return;
    PickerView self(this);
    // Copied out, and the wheel is not touched after this, because a handler that calls SetModel
    // would clear wheels_.
    const int row = wheel.target;
    dispatch::RunGuarded("ui: picker model Selected", [&] { model->Selected(self, row, component); });
}

// Does not check the component; callers must pass a valid one.
void PickerWidget::SetPosition(int component, double position) {
    wheels_[component].position = position;
    UpdateRows(component);
    update(ColumnRect(component));
}

void PickerWidget::UpdateRows(int component) {
    Wheel& wheel = wheels_[component];
    const auto model = model_;
    // This empty range stands when there is no model or no row, and makes the loop below drop
    // everything shown.
    int first = 0;
    int last = -1;
    if (model && wheel.rows > 0) {
        // Rows less than this far from the middle row show at least in part.
        const double reach = (height() / 2.0 + wheel.rowHeight / 2.0) / wheel.rowHeight;
        // The bounds are exclusive. With height 200, rows of 40 and position 5, reach is 3 and
        // rows 3 to 7 are kept; rows 2 and 8 would only touch the edges.
        first = std::max(0, static_cast<int>(std::floor(wheel.position - reach)) + 1);
        last = std::min(wheel.rows - 1, static_cast<int>(std::ceil(wheel.position + reach)) - 1);
    }
    for (auto it = wheel.shown.begin(); it != wheel.shown.end();)
        it = it->first < first || it->first > last ? wheel.shown.erase(it) : std::next(it);

    const QRect column = ColumnRect(component);
    PickerView self(this);
    for (int row = first; row <= last; ++row) {
        auto it = wheel.shown.find(row);
        // The model is asked once for a row while it stays on screen; a row that left and comes
        // back is asked for again.
        if (it == wheel.shown.end()) {
            Row made;
            made.view = dispatch::RunGuarded(
                "ui: picker model GetView", [&] { return model->GetView(self, row, component); },
                std::unique_ptr<QWidget>());
            if (made.view) {
                // setParent hides a widget, so show() must follow. The Row still owns the view:
                // wheels_ is destroyed before the QWidget base deletes its remaining children, so
                // the view is deleted once.
                made.view->setParent(this);
                made.view->show();
            } else {
                made.title = QString::fromStdString(dispatch::RunGuarded(
                    "ui: picker model GetTitle", [&] { return model->GetTitle(self, row, component); }, std::string()));
            }
            it = wheel.shown.emplace(row, std::move(made)).first;
        }
        if (QWidget* view = it->second.view.get()) {
            // A view lower than the row keeps its height and is centred: 20 in a row of 40 starts
            // 10 down. A taller one is cut to the row, and one without height fills it.
            const int viewHeight = view->height() > 0 ? std::min(view->height(), wheel.rowHeight) : wheel.rowHeight;
            view->setGeometry(column.x(), RowTop(wheel, row) + (wheel.rowHeight - viewHeight) / 2, column.width(),
                              viewHeight);
        }
    }
}

void PickerWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    for (int c = 0; c < ComponentCount(); ++c) {
        const Wheel& wheel = wheels_[c];
        const QRect column = ColumnRect(c);
        painter.setClipRect(column);
        for (const auto& [row, shown] : wheel.shown) {
            // Rows with a view paint themselves as child widgets.
            if (shown.view || shown.title.isEmpty()) continue;
            // Rows fade as they turn away from the middle.
            const double away = std::abs(row - wheel.position);
            // The middle row is opaque, the next ones 0.75 and 0.5, and from about 2.6 rows away
            // the floor of 0.35 holds.
            painter.setOpacity(std::max(kFarthestFade, 1.0 - 0.25 * away));
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(QRect(column.x(), RowTop(wheel, row), column.width(), wheel.rowHeight), Qt::AlignCenter,
                             shown.title);
        }
        painter.setOpacity(1);
        if (indicator_) {
            const int top = static_cast<int>(std::lround(height() / 2.0 - wheel.rowHeight / 2.0));
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(column.left(), top, column.right(), top);
            painter.drawLine(column.left(), top + wheel.rowHeight, column.right(), top + wheel.rowHeight);
        }
    }
}

// Height decides how many rows show and width where the columns lie, so all wheels are laid out
// again.
void PickerWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (int c = 0; c < ComponentCount(); ++c) UpdateRows(c);
}

void PickerWidget::mousePressEvent(QMouseEvent* event) {
    const int component = ComponentAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !Valid(component) || wheels_[component].rows == 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    Wheel& wheel = wheels_[component];
    StopTurning(wheel);  // a grab stops a turning wheel where it is
    pressComponent_ = component;
    pressAt_ = event->position().toPoint();
    pressPosition_ = wheel.position;
    dragging_ = false;
    // Samples of an earlier drag would distort the speed of this one.
    samples_.clear();
    event->accept();
}

void PickerWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!pressComponent_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int component = *pressComponent_;
    Wheel& wheel = wheels_[component];
    // Measured from the press, not from the last move: 80 pixels down with rows of 40 takes
    // position 5 to 3.
    const int dy = event->position().toPoint().y() - pressAt_.y();
    if (!dragging_ && std::abs(dy) < QApplication::startDragDistance()) return;
    dragging_ = true;
    // Dragging down brings earlier rows to the middle; a little way past either end.
    const double position =
        std::clamp(pressPosition_ - static_cast<double>(dy) / wheel.rowHeight, -0.5, wheel.rows - 0.5);
    // Clamped because the position may pass the ends: with 5 rows, 4.5 rounds to 5 and becomes 4.
    // The model hears nothing until the wheel rests.
    wheel.target = Clamp(static_cast<int>(std::lround(position)), wheel.rows);
    SetPosition(component, position);
    const qint64 now = clock_.elapsed();
    samples_.emplace_back(now, position);
    std::erase_if(samples_, [&](const auto& sample) { return now - sample.first > kVelocityWindowMs; });
    event->accept();
}

void PickerWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressComponent_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int component = *pressComponent_;
    // Cleared first, because TurnTo can reach the model through Rest.
    pressComponent_.reset();
    Wheel& wheel = wheels_[component];
    event->accept();
    if (!dragging_) {
        // A click turns the clicked row to the middle.
        const double offset = (event->position().y() - height() / 2.0) / wheel.rowHeight;
        // With height 200, rows of 40 and position 2, a click at y = 150 is 1.25 rows below the
        // middle, and 3.25 rounds to row 3.
        TurnTo(component, static_cast<int>(std::lround(wheel.position + offset)));
        return;
    }
    double projected = wheel.position;
    // A wheel let go of after a pause does not fly on.
    const qint64 now = clock_.elapsed();
    std::erase_if(samples_, [&](const auto& sample) { return now - sample.first > kVelocityWindowMs; });
    if (samples_.size() >= 2) {
        const auto& [t0, p0] = samples_.front();
        const auto& [t1, p1] = samples_.back();
        // One row in 80 ms carries the wheel 1 / 80 * 250 = 3.125 rows further. Samples from the
        // same millisecond give no speed and would divide by zero.
        if (t1 > t0) projected += (p1 - p0) / static_cast<double>(t1 - t0) * kFlickMs;
    }
    TurnTo(component, static_cast<int>(std::lround(projected)));
}

// Counts from the target, not the position, so quick notches add up while the wheel is still
// turning.
void PickerWidget::wheelEvent(QWheelEvent* event) {
    const int component = ComponentAt(event->position().toPoint());
    if (!Valid(component) || wheels_[component].rows == 0 || event->angleDelta().y() == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    Wheel& wheel = wheels_[component];
    wheel.wheelAngle += event->angleDelta().y();
    // Division cuts toward zero and the rest is kept: two deltas of 60 make one row, and -150
    // makes -1 row with -30 left over.
    const int rows = wheel.wheelAngle / kWheelNotch;
    wheel.wheelAngle -= rows * kWheelNotch;
    // Turning the wheel away from the hand brings earlier rows, as in a list.
    if (rows != 0) TurnTo(component, wheel.target - rows);
    event->accept();
}

}  // namespace platform::ui

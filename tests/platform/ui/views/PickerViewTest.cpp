/*
 * Turns a picker of thirty rows by code, wheel, drag and click and checks the selected row and
 * what the model is told. The fixture loads a screen with a picker and creates a model but does
 * not attach it, so that each test can set the model up first. Input events are sent straight to
 * the widget, and Settle then runs the event loop until the wheel's animation is gone. The
 * selected row is checked on both sides of that wait, the reported picks after it.
 */
#include "../UiFixture.h"

#include "platform/ui/views/PickerView.h"
#include "platform/ui/views/PickerWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QThread>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

namespace uitest {
namespace {

class PickerScreen : public ui::ViewController {
public:
    std::unique_ptr<ui::PickerView> picker;
    static std::vector<ui::OutletBinding> OutletTable() { return {ui::Outlet("picker", &PickerScreen::picker)}; }
};

// Five rows of 32 points show, the selected one in the middle (y 64 to 96).
constexpr const char* kPickerLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QWidget" name="root">
  <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>568</height></rect></property>
  <widget class="PickerWidget" name="picker">
   <property name="geometry"><rect><x>0</x><y>100</y><width>320</width><height>160</height></rect></property>
  </widget>
 </widget>
</ui>
)";

// Thirty birds; with `views`, each row is a label made by the model.
class BirdModel : public ui::PickerViewModel {
public:
    // Set this before the model is given to the picker, as GetView reads it whenever a row is
    // built.
    bool views = false;
    std::vector<int> picks;

    int GetRowsInComponent(ui::PickerView&, int) override { return 30; }
    std::string GetTitle(ui::PickerView&, int row, int) override { return "Bird " + std::to_string(row); }
    std::unique_ptr<QWidget> GetView(ui::PickerView& picker, int row, int) override {
        if (!views) return nullptr;
        // The label is 20 points high in a row of 32, which the row view test relies on to check
        // centring.
        auto view = ui::Label::Create({0, 0, picker.Frame().Width, 20});
        // The ui::Label here is a short-lived wrapper around the widget; the unique_ptr keeps
        // owning it and passes it on to the caller.
        ui::Label(view.get()).SetText("Bird " + std::to_string(row));
        return view;
    }
    void Selected(ui::PickerView&, int row, int component) override {
        EXPECT_EQ(component, 0);
        picks.push_back(row);
    }
};

// A move names no button of its own but still reports the left one as held, and a release reports
// none as held, as Qt does for real mouse events.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

class PickerViewTest : public UiTest {
protected:
    PickerViewTest() {
        Write("Picker.ui", kPickerLayout);
        ui::ClassRegistry::Instance().Register<PickerScreen>("PickerScreen");
        storyboard_ = Load(nlohmann::json::parse(R"({
          "initialScene": "P",
          "scenes": [ { "identifier": "P", "class": "PickerScreen", "layout": "Picker.ui" } ] })"));
        screen_ = std::dynamic_pointer_cast<PickerScreen>(storyboard_->InstantiateViewController("P"));
        // Asking for the view loads it and fills the picker outlet, which Picker() dereferences.
        screen_->View()->show();
        model_ = std::make_shared<BirdModel>();
    }

    ui::PickerView& Picker() { return *screen_->picker; }
    QWidget* Widget() { return Picker().Widget(); }

    // Lets the wheel come to rest.
    void Settle() {
        QElapsedTimer clock;
        clock.start();
        // The wheel counts as moving while it has an animation object among its children. The
        // five-second limit keeps a wheel that never stops from hanging the test.
        while (!Widget()->findChildren<QVariantAnimation*>().isEmpty() && clock.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        ASSERT_TRUE(Widget()->findChildren<QVariantAnimation*>().isEmpty()) << "the wheel never rested";
    }

    void Wheel(int angle) {
        // The middle of the middle row, which spans y 64 to 96.
        const QPointF at(160, 80);
        QWheelEvent event(at, Widget()->mapToGlobal(at), {}, {0, angle}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Widget(), &event);
    }

    std::shared_ptr<ui::Storyboard> storyboard_;
    std::shared_ptr<PickerScreen> screen_;
    std::shared_ptr<BirdModel> model_;
};

TEST_F(PickerViewTest, OnlyTheUsersOwnPicksReachTheModel) {
    Picker().SetModel(model_);
    EXPECT_EQ(Picker().NumberOfComponents(), 1);
    EXPECT_EQ(Picker().NumberOfRows(0), 30);
    EXPECT_EQ(Picker().SelectedRow(0), 0);

    struct Step {
        const char* what;
        std::function<void()> act;
        int row;                 // selected afterwards
        // The model's list is never cleared, so each step repeats the picks of the steps before
        // it.
        std::vector<int> picks;  // the model heard of so far
    };
    // Each step starts from the row the last one left. A notch is an angle of 120, so -240 goes
    // from row 8 to row 10; -60 is kept as half a notch, and the next -60 completes it to row 11.
    // Selecting from code changes the row but adds no pick.
    const Step steps[] = {
        {"select from code", [&] { Picker().SelectRow(5, 0, false); }, 5, {}},
        {"select from code, turning", [&] { Picker().SelectRow(8, 0, true); }, 8, {}},
        {"two wheel notches towards the user", [&] { Wheel(-240); }, 10, {10}},
        {"half a notch does nothing yet", [&] { Wheel(-60); }, 10, {10}},
        {"the other half", [&] { Wheel(-60); }, 11, {10, 11}},
        {"a slow drag up by three rows",
         [&] {
             SendMouse(Widget(), QEvent::MouseButtonPress, {100, 80});
             // The pointer travels from y 80 to y -16 in steps of 8. That is 96 points or three
             // rows of 32, from row 11 to row 14, and just 14 is reported, not the rows passed on
             // the way.
             for (int y = 80; y >= 80 - 3 * 32; y -= 8) SendMouse(Widget(), QEvent::MouseMove, {100, y});
             QThread::msleep(150);  // a pause before letting go: no flick
             SendMouse(Widget(), QEvent::MouseButtonRelease, {100, 80 - 3 * 32});
         },
         14,
         {10, 11, 14}},
        {"a click on the row below the middle",
         [&] {
             // The row below the middle spans y 96 to 128, so 112 is its centre.
             SendMouse(Widget(), QEvent::MouseButtonPress, {100, 112});
             SendMouse(Widget(), QEvent::MouseButtonRelease, {100, 112});
         },
         15,
         {10, 11, 14, 15}},
        {"a click on the middle row",
         [&] {
             SendMouse(Widget(), QEvent::MouseButtonPress, {100, 80});
             SendMouse(Widget(), QEvent::MouseButtonRelease, {100, 80});
         },
         15,
         {10, 11, 14, 15}},
        {"wheel past the first row", [&] { Wheel(120 * 40); }, 0, {10, 11, 14, 15, 0}},
        {"a new model starts at its first row", [&] { Picker().SetModel(model_); }, 0, {10, 11, 14, 15, 0}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // The new row counts immediately, even while the wheel is still turning towards it.
        EXPECT_EQ(Picker().SelectedRow(0), step.row) << "at once";
        Settle();
        EXPECT_EQ(Picker().SelectedRow(0), step.row);
        EXPECT_EQ(model_->picks, step.picks);
    }
}

TEST_F(PickerViewTest, RowViewsExistOnlyForTheRowsOnScreen) {
    model_->views = true;
    Picker().SetModel(model_);
    Picker().SelectRow(20, 0, false);
    std::vector<std::string> shown;
    // Hidden labels would be found as well, so views left over from rows that are off screen would
    // make the list too long.
    for (auto* label : Widget()->findChildren<QLabel*>()) {
        shown.push_back(label->text().toStdString());
        if (label->text() == "Bird 20") {
            // A row of 32 points leaves 12 around a label of 20, so it starts 6 below the row's
            // top at 64.
            EXPECT_EQ(label->geometry(), QRect(0, 64 + 6, 320, 20)) << "centred in the middle row";
        }
    }
    // Children come in no useful order. Sorting as text works because these names all have two
    // digits.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Bird 18", "Bird 19", "Bird 20", "Bird 21", "Bird 22"}));
}

}  // namespace
}  // namespace uitest

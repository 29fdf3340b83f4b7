/*
 * Checks that text field, text view and progress bar outlets are filled from a layout and refused
 * when the widget is of another kind. FormScreen lists its outlets by name, the fixture registers
 * the class, and LoadForm writes a layout and loads a storyboard with that one scene. One test
 * reads the outlets of a good layout; the other swaps one widget class at a time and expects
 * loading to fail.
 */
#include "../UiFixture.h"

#include "platform/ui/views/ProgressView.h"
#include "platform/ui/storyboard/StoryboardError.h"
#include "platform/ui/views/TextField.h"
#include "platform/ui/views/TextView.h"

#include <QProgressBar>

namespace uitest {
namespace {

// The profile screen's kinds of outlets: text fields, a text view and a
// progress bar that keeps what the layout set.
class FormScreen : public ui::ViewController {
public:
    std::unique_ptr<ui::TextField> textFieldEmail;
    std::unique_ptr<ui::TextView> textDescription;
    std::unique_ptr<ui::ProgressView> bestResultPrgBar;

    // The names given here must equal the widget names in kFormLayout, as that is how an outlet
    // finds its widget.
    static std::vector<ui::OutletBinding> OutletTable() {
        return {ui::Outlet("textFieldEmail", &FormScreen::textFieldEmail),
                ui::Outlet("textDescription", &FormScreen::textDescription),
                ui::Outlet("bestResultPrgBar", &FormScreen::bestResultPrgBar)};
    }
    static std::vector<ui::ActionBinding> ActionTable() { return {}; }
};

constexpr const char* kFormLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QWidget" name="root">
  <widget class="QLineEdit" name="textFieldEmail">
   <property name="placeholderText"><string>E-mail</string></property>
  </widget>
  <widget class="QTextEdit" name="textDescription"/>
  <widget class="QProgressBar" name="bestResultPrgBar"><property name="value"><number>40</number></property></widget>
 </widget>
</ui>
)";

class InputOutletsTest : public UiTest {
protected:
    // The storyboard names the class by the string "FormScreen", so it has to be registered before
    // LoadForm runs.
    InputOutletsTest() { ui::ClassRegistry::Instance().Register<FormScreen>("FormScreen"); }

    std::shared_ptr<ui::Storyboard> LoadForm(const std::string& layout) {
        Write("Form.ui", layout);
        return Load(nlohmann::json::parse(R"({ "initialScene": "Form",
            "scenes": [ { "identifier": "Form", "class": "FormScreen", "layout": "Form.ui" } ] })"));
    }
};

TEST_F(InputOutletsTest, TextAndProgressOutletsAreWiredByTheirWidgetsClass) {
    // The storyboard pointer is a temporary that is gone after this statement, so the view loads
    // below without the test holding on to it.
    auto screen = std::dynamic_pointer_cast<FormScreen>(LoadForm(kFormLayout)->InstantiateInitialViewController());
    screen->LoadViewIfNeeded();
    ASSERT_TRUE(screen->textFieldEmail && screen->textDescription && screen->bestResultPrgBar);

    EXPECT_EQ(screen->textFieldEmail->Placeholder(), "E-mail");
    EXPECT_FALSE(screen->textFieldEmail->SecureTextEntry());
    EXPECT_TRUE(screen->textDescription->Editable());
    // The layout sets the bar to 40, and QProgressBar runs from 0 to 100 by default, which makes
    // 0.4.
    EXPECT_DOUBLE_EQ(screen->bestResultPrgBar->Progress(), 0.4) << "the layout's state is kept";
    // Progress above the top is cut to 1.0, so the bar ends at 100 and not at 150.
    screen->bestResultPrgBar->SetProgress(1.5);
    EXPECT_DOUBLE_EQ(screen->bestResultPrgBar->Progress(), 1.0);
    EXPECT_EQ(static_cast<QProgressBar*>(screen->bestResultPrgBar->Widget())->value(), 100);
}

TEST_F(InputOutletsTest, AnOutletOnAWidgetOfAnotherKindIsRefusedAtLoad) {
    const struct {
        const char* from;
        const char* to;
        const char* outlet;
    } cases[] = {
        {R"(class="QLineEdit")", R"(class="QLabel")", "textFieldEmail"},
        {R"(class="QTextEdit")", R"(class="QLineEdit")", "textDescription"},
        {R"(class="QProgressBar")", R"(class="QSlider")", "bestResultPrgBar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outlet);
        std::string layout = kFormLayout;
        // Replaces the first match; each class in the table occurs once in kFormLayout, so exactly
        // one widget changes kind and the outlet of that widget must be the item named.
        layout.replace(layout.find(c.from), std::string(c.from).size(), c.to);
        try {
            LoadForm(layout);
            ADD_FAILURE() << "loaded";
        } catch (const ui::StoryboardError& e) {
            EXPECT_EQ(e.Item(), c.outlet);
        }
    }
}

}  // namespace
}  // namespace uitest

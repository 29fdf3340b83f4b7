/*
 * Loads storyboards from JSON and layout text and checks what comes out of them, or which error
 * stops them. The first tests take a good storyboard and follow one scene from instantiation
 * through view loading to a click reaching its handler. The refusal test spoils one detail at a
 * time and expects Load itself to throw, before a screen is asked for. The last one covers names
 * that are looked up later, when code asks for a scene or a segue.
 */
#include "../UiFixture.h"

#include "platform/ui/views/ImageWidget.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/storyboard/StoryboardError.h"

#include <QPushButton>

#include <algorithm>
#include <functional>

namespace uitest {
namespace {

using StoryboardTest = UiTest;

TEST_F(StoryboardTest, ViewLoadsOnFirstUseWithOutletsWiredBeforeViewDidLoad) {
    auto storyboard = Load(TestStoryboard());
    auto screen = std::dynamic_pointer_cast<TestScreen>(storyboard->InstantiateViewController("A"));
    ASSERT_TRUE(screen);
    // These checks must stay above the first View() call, because that call is what loads the view
    // and fills the outlets.
    EXPECT_FALSE(screen->IsViewLoaded());
    EXPECT_FALSE(screen->button);
    EXPECT_EQ(screen->Title(), "First");
    EXPECT_EQ(screen->Storyboard(), storyboard);

    // From here on the view exists; outletsWiredAtLoad tells whether the outlets were already set
    // when ViewDidLoad ran.
    QWidget* view = screen->View();
    EXPECT_TRUE(screen->outletsWiredAtLoad);
    EXPECT_EQ(screen->button->Widget(), view->findChild<QPushButton*>("button"));
    EXPECT_EQ(screen->label->Text(), "Hello");
    EXPECT_NE(dynamic_cast<ui::ImageWidget*>(screen->picture->Widget()), nullptr);
    // View properties a layout sets on its widgets.
    EXPECT_EQ(screen->label->TextColor(), (platform::graphics::Color{255, 0, 0, 255}));
    EXPECT_DOUBLE_EQ(screen->panel->Alpha(), 0.5);
    EXPECT_EQ(screen->panel->Frame(), (ui::Rect{10, 20, 100, 40}));

    // A second call must hand back the same widget, and the single entry in the event list shows
    // that ViewDidLoad did not run again.
    EXPECT_EQ(screen->View(), view);
    EXPECT_EQ(Events(), std::vector<std::string>{"A.ViewDidLoad"});
}

TEST_F(StoryboardTest, EveryInstantiationIsANewScreenAndANavigationSceneHoldsItsRoot) {
    auto storyboard = Load(TestStoryboard());
    // Both temporaries live until the end of the statement, so two different screens cannot share
    // an address by chance.
    EXPECT_NE(storyboard->InstantiateViewController("A"), storyboard->InstantiateViewController("A"));

    auto initial = storyboard->InstantiateInitialViewController();
    // A plain pointer into the controller that initial owns, so initial has to stay in scope for
    // the rest of the test.
    auto* navigation = dynamic_cast<ui::NavigationController*>(initial.get());
    ASSERT_NE(navigation, nullptr);
    ASSERT_EQ(navigation->ViewControllers().size(), 1u);
    EXPECT_EQ(navigation->TopViewController()->SceneIdentifier(), "A");
    EXPECT_EQ(navigation->TopViewController()->NavigationController(), navigation);
}

TEST_F(StoryboardTest, ClickingAWiredWidgetRunsItsHandlerWithTheWidgetAsSender) {
    auto storyboard = Load(TestStoryboard());
    auto screen = std::dynamic_pointer_cast<TestScreen>(storyboard->InstantiateViewController("A"));
    auto* button = screen->View()->findChild<QPushButton*>("button");
    button->click();
    EXPECT_EQ(screen->lastSender, button);

    // QPushButton ignores click() while it is disabled, so the count below stays at the one click
    // made before.
    screen->button->SetEnabled(false);
    button->click();
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "A.ButtonAction"), 1);
}

TEST_F(StoryboardTest, RefusesWhatDoesNotExistNamingTheSceneAndTheItem) {
    using Json = nlohmann::json;
    // If the text to replace is not in the layout, find gives npos and std::string::replace
    // throws, so a case that no longer matches the layout fails instead of testing an unchanged
    // one.
    auto replace = [](std::string& text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    // The change may edit the storyboard, the layout text or both; scene and item are the names
    // the error must carry afterwards.
    struct Case {
        const char* what;
        std::function<void(Json&, std::string&)> change;
        std::string scene;
        std::string item;
    };
    // The scenes are addressed by position: 0 is Nav, 1 is A, 2 is B and 3 is C, so reordering
    // them in TestStoryboard breaks these cases. For the unknown segue kind the expected item is
    // "show", not the bad value "fly".
    const Case cases[] = {
        {"unregistered class", [](Json& s, std::string&) { s["scenes"][1]["class"] = "NoSuchScreen"; }, "A",
         "NoSuchScreen"},
        {"outlet missing from the layout",
         [&](Json&, std::string& l) { replace(l, "name=\"label\"", "name=\"caption\""); }, "A", "label"},
        {"outlet of the wrong kind",
         [&](Json&, std::string& l) { replace(l, "class=\"QLabel\" name=\"label\"", "class=\"QFrame\" name=\"label\""); },
         "A", "label"},
        {"missing action handler", [](Json& s, std::string&) { s["scenes"][1]["actions"][0]["handler"] = "Nope"; },
         "A", "Nope"},
        {"unwind handler wired as an action",
         [](Json& s, std::string&) { s["scenes"][1]["actions"][0]["handler"] = "UnwindHere"; }, "A", "UnwindHere"},
        {"missing action widget", [](Json& s, std::string&) { s["scenes"][1]["actions"][0]["widget"] = "ghost"; },
         "A", "ghost"},
        {"missing signal", [](Json& s, std::string&) { s["scenes"][1]["actions"][0]["signal"] = "wiggled"; }, "A",
         "wiggled"},
        {"segue to a missing scene",
         [](Json& s, std::string&) { s["scenes"][1]["segues"][0]["destination"] = "Nowhere"; }, "A", "Nowhere"},
        {"missing segue trigger", [](Json& s, std::string&) { s["scenes"][1]["segues"][0]["trigger"] = "ghost"; },
         "A", "ghost"},
        {"unknown segue kind", [](Json& s, std::string&) { s["scenes"][1]["segues"][0]["kind"] = "fly"; }, "A",
         "show"},
        {"missing unwind action", [](Json& s, std::string&) { s["scenes"][2]["segues"][0]["action"] = "Nope"; }, "B",
         "Nope"},
        {"unknown widget class that nothing is wired to",
         [&](Json&, std::string& l) {
             // The new widget goes in front of the "next" button, which is put back unchanged, so
             // the unknown class is the one thing left to refuse.
             replace(l, "<widget class=\"QPushButton\" name=\"next\"/>",
                     "<widget class=\"QFancyPanel\" name=\"extra\"><widget class=\"QLabel\" name=\"inner\"/></widget>"
                     "<widget class=\"QPushButton\" name=\"next\"/>");
         },
         "A", "QFancyPanel"},
        {"missing layout file", [](Json& s, std::string&) { s["scenes"][3]["layout"] = "Missing.ui"; }, "C",
         "Missing.ui"},
        {"missing navigation root", [](Json& s, std::string&) { s["scenes"][0]["navigationRoot"] = "Ghost"; }, "Nav",
         "Ghost"},
        {"missing initial scene", [](Json& s, std::string&) { s["initialScene"] = "Ghost"; }, "Ghost", "Ghost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh copies and writes the layout again, so a change made for one
        // case does not leak into the next.
        Json storyboard = TestStoryboard();
        std::string layout = kScreenLayout;
        c.change(storyboard, layout);
        Write("Screen.ui", layout);
        try {
            Load(storyboard);
            ADD_FAILURE() << "loaded";
        } catch (const ui::StoryboardError& e) {
            EXPECT_EQ(e.Scene(), c.scene);
            EXPECT_EQ(e.Item(), c.item);
            const std::string message = e.what();
            // The quotes are part of the search: a bare A could match some other word in the
            // message, while "A" in quotes has to be the scene's name.
            EXPECT_NE(message.find("\"" + c.scene + "\""), std::string::npos) << message;
            EXPECT_NE(message.find("\"" + c.item + "\""), std::string::npos) << message;
        }
    }
}

TEST_F(StoryboardTest, UnknownSceneOrSegueIsAnErrorNamingIt) {
    auto storyboard = Load(TestStoryboard());
    EXPECT_THROW(storyboard->InstantiateViewController("Ghost"), ui::StoryboardError);
    auto screen = storyboard->InstantiateViewController("A");
    // A try block instead of EXPECT_THROW, because the scene and item of the caught error are
    // checked too.
    try {
        screen->PerformSegue("fly", screen.get());
        ADD_FAILURE() << "performed";
    } catch (const ui::StoryboardError& e) {
        EXPECT_EQ(e.Scene(), "A");
        EXPECT_EQ(e.Item(), "fly");
    }
}

}  // namespace
}  // namespace uitest

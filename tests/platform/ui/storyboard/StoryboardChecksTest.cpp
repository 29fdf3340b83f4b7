/*
 * Checks when a storyboard finds faults in its layouts and that it keeps a layout once read. The
 * first test gives scene C a broken layout: a whole check must fail at load, while checking shown
 * scenes only must let scene A through and fail when C's view is built. The second deletes the
 * layout file after its first use and still expects another scene to appear.
 */
#include "../UiFixture.h"

#include "platform/ui/storyboard/StoryboardError.h"

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace uitest {
namespace {

using StoryboardChecksTest = UiTest;

// Scene C with a layout of its own.
nlohmann::json WithAFaultyScene() {
    nlohmann::json storyboard = TestStoryboard();
    // Scenes are picked by position, so index 3 has to remain scene C in the shared storyboard;
    // the test expects the error to name C.
    storyboard["scenes"][3]["layout"] = "Faulty.ui";
    return storyboard;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // If `from` is not found, replace() throws for the position, so a fault that no longer fits
    // the layout text stops the test and cannot slip through as an intact layout.
    return text.replace(text.find(from), from.size(), to);
}

TEST_F(StoryboardChecksTest, ALaunchChecksTheLayoutsOfTheScenesItShowsOnly) {
    // Used as a search text in the second fault, so it must match kScreenLayout character for
    // character.
    const std::string button = R"(<widget class="QPushButton" name="button"><property name="text"><string>Go</string></property></widget>)";
    const struct {
        std::string layout;
        std::string item;  // the one the error names
    } faults[] = {
        {R"(<ui version="4.0"><widget class="QWidget" name="root"/></ui>)", "button"},  // no widget for an outlet
        {Replaced(kScreenLayout, button, R"(<widget class="NoSuchBox" name="box">)" + button + "</widget>"),
         "NoSuchBox"},  // dropped by the loader with the outlet's widget inside it
        {Replaced(kScreenLayout, R"(class="QLabel" name="label")", R"(class="QPushButton" name="label")"),
         "label"},  // a widget of the wrong kind for its outlet
    };
    for (const auto& fault : faults) {
        Write("Faulty.ui", fault.layout);
        Write("Test.storyboard.json", WithAFaultyScene().dump());
        const auto file = folder_ / "Test.storyboard.json";

        EXPECT_THROW(ui::Storyboard::Load(file), ui::StoryboardError) << "checked whole, the faulty scene is found at load";

        const auto storyboard = ui::Storyboard::Load(file, ui::Storyboard::Checks::ShownScenes);
        EXPECT_NE(storyboard->InstantiateViewController("A")->View(), nullptr);
        // Outside the try block: making the controller must still succeed, and only asking for its
        // view may report the fault.
        const auto faulty = storyboard->InstantiateViewController("C");
        try {
            faulty->View();
            // Records the failure without leaving the test, so the remaining faults are tried too.
            ADD_FAILURE() << "the faulty scene was shown: " << fault.item;
        } catch (const ui::StoryboardError& e) {
            EXPECT_EQ(e.Scene(), "C");
            EXPECT_EQ(e.Item(), fault.item) << e.what();
        }
    }
}

TEST_F(StoryboardChecksTest, ALayoutIsReadOnceAndNoDesignerPluginIsLoaded) {
    // Taken before the load, so that plugin folders added to the search path while loading would
    // show as a difference.
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    const auto storyboard = Load(TestStoryboard());
    EXPECT_EQ(QCoreApplication::libraryPaths(), libraryPaths);
    EXPECT_NE(storyboard->InstantiateViewController("A")->View(), nullptr);

    // From here on the layout can only come from memory.
    std::filesystem::remove(folder_ / "Screen.ui");
    EXPECT_NE(storyboard->InstantiateViewController("B")->View(), nullptr) << "the layout was read again";

    // On Linux this lists the files mapped into the running process, loaded plugins among them.
    std::ifstream maps("/proc/self/maps");
    const std::string mapped = (std::ostringstream() << maps.rdbuf()).str();
    EXPECT_EQ(mapped.find("/designer/"), std::string::npos) << "a designer plugin is loaded";
}

}  // namespace
}  // namespace uitest

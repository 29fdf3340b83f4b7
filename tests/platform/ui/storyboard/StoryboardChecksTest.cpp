#include "../UiFixture.h"

#include "platform/ui/storyboard/StoryboardError.h"

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace uitest {
namespace {

using StoryboardChecksTest = UiTest;

// Scene C names an outlet its layout does not have.
nlohmann::json WithAFaultyScene() {
    nlohmann::json storyboard = TestStoryboard();
    storyboard["scenes"][3]["layout"] = "Faulty.ui";
    return storyboard;
}

TEST_F(StoryboardChecksTest, ALaunchChecksTheLayoutsOfTheScenesItShowsOnly) {
    Write("Faulty.ui", R"(<ui version="4.0"><widget class="QWidget" name="root"/></ui>)");
    Write("Test.storyboard.json", WithAFaultyScene().dump());
    const auto file = folder_ / "Test.storyboard.json";

    EXPECT_THROW(ui::Storyboard::Load(file), ui::StoryboardError) << "checked whole, the faulty scene is found at load";

    const auto storyboard = ui::Storyboard::Load(file, ui::Storyboard::Checks::ShownScenes);
    EXPECT_NE(storyboard->InstantiateViewController("A")->View(), nullptr);
    const auto faulty = storyboard->InstantiateViewController("C");
    try {
        faulty->View();
        ADD_FAILURE() << "the faulty scene was shown";
    } catch (const ui::StoryboardError& e) {
        EXPECT_EQ(e.Scene(), "C");
        EXPECT_EQ(e.Item(), "button");
    }
}

TEST_F(StoryboardChecksTest, ALayoutIsReadOnceAndNoDesignerPluginIsLoaded) {
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    const auto storyboard = Load(TestStoryboard());
    EXPECT_EQ(QCoreApplication::libraryPaths(), libraryPaths);
    EXPECT_NE(storyboard->InstantiateViewController("A")->View(), nullptr);

    std::filesystem::remove(folder_ / "Screen.ui");
    EXPECT_NE(storyboard->InstantiateViewController("B")->View(), nullptr) << "the layout was read again";

    std::ifstream maps("/proc/self/maps");
    const std::string mapped = (std::ostringstream() << maps.rdbuf()).str();
    EXPECT_EQ(mapped.find("/designer/"), std::string::npos) << "a designer plugin is loaded";
}

}  // namespace
}  // namespace uitest

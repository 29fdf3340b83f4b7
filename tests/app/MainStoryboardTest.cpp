#include "platform/Files.h"
#include "platform/ui/storyboard/ClassRegistry.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/storyboard/StoryboardError.h"
#include "screens/RegisterScreens.h"

#include <gtest/gtest.h>

namespace {

namespace ui = platform::ui;

// The app checks a screen's layout only when it first shows it: this checks
// every scene and cell of the shipped storyboard against the screen classes
// the app registers and against their layouts.
TEST(MainStoryboardTest, EverySceneAndCellChecksWhole) {
    ui::ClassRegistry::ResetForTest();
    screens::RegisterScreens();
    try {
        const auto storyboard = ui::Storyboard::Load(platform::Files::Resource(ui::Storyboard::kMainFileName));
        EXPECT_NE(storyboard->InstantiateInitialViewController(), nullptr);
    } catch (const ui::StoryboardError& e) {
        ADD_FAILURE() << e.what();
    }
    ui::ClassRegistry::ResetForTest();
}

}  // namespace

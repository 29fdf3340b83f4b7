// The app started without its sound module: the record button tells the user
// that sound is missing, on the screen, instead of only the console.

#include "platform/BackEndModule.h"
#include "platform/LaunchOptions.h"
#include "screens/recording/IntroSceneViewController.h"
#include "support/ScreenHarness.h"
#include "support/TempDocumentsFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using platform::BackEndModule;
using testing_support::ScreenHarness;

TEST(MissingBackEndTest, RecordingWithoutTheSoundModuleTellsTheUserThatSoundIsMissing) {
    TempDocumentsFolder noModules;
    ScreenHarness app([&](platform::LaunchOptions& options) { options.modules = noModules.Path().string(); });
    app.ShowInitialScene();
    ASSERT_NE(app.WaitForTopScreen<screens::IntroSceneViewController>(), nullptr);

    app.Tap("btnRecord");

    const auto missing = [&] {
        const auto alert = app.ShownAlert();
        return alert && std::find(alert->texts.begin(), alert->texts.end(), BackEndModule::kMissingTitle) !=
                            alert->texts.end();
    };
    ASSERT_TRUE(app.WaitUntil(missing));
    const auto texts = app.ShownAlert()->texts;
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].rfind(std::string(BackEndModule::kSound.what) + BackEndModule::kMissingText, 0), 0u)
        << texts[1];
    EXPECT_NE(texts[1].find(BackEndModule::kSound.fileName), std::string::npos) << texts[1];
}

}  // namespace

// The app started without its sound module, or with a microphone file that is
// not there: the record button tells the user what is missing, on the
// screen, instead of only the console, and names that cause alone.

#include "platform/BackEndModule.h"
#include "platform/LaunchOptions.h"
#include "recognition/RecordingSession.h"
#include "screens/recording/IntroSceneViewController.h"
#include "support/ScreenHarness.h"
#include "support/TempDocumentsFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::BackEndModule;
using recognition::RecordingSession;
using testing_support::ScreenHarness;

// Pointing the module folder at an empty directory makes the sound module unavailable while the
// rest of the app starts normally.
TEST(MissingBackEndTest, RecordingWithoutTheSoundModuleTellsTheUserThatSoundIsMissing) {
    // Declared before the harness, so the folder outlives the app that was told to look in it.
    TempDocumentsFolder noModules;
    ScreenHarness app([&](platform::LaunchOptions& options) { options.modules = noModules.Path().string(); });
    app.ShowInitialScene();
    ASSERT_NE(app.WaitForTopScreen<screens::IntroSceneViewController>(), nullptr);

    app.Tap("btnRecord");

    // Polled until the alert is up. The title is looked for among all texts, and no alert at all
    // counts as not yet.
    const auto missing = [&] {
        const auto alert = app.ShownAlert();
        return alert && std::find(alert->texts.begin(), alert->texts.end(), BackEndModule::kMissingTitle) !=
                            alert->texts.end();
    };
    ASSERT_TRUE(app.WaitUntil(missing));
    const auto texts = app.ShownAlert()->texts;
    // Title and message, in that order; the index below relies on it.
    ASSERT_EQ(texts.size(), 2u);
    // A search from the end limited to position 0 finds the text at the very start or not at all,
    // so this is a test for a prefix.
    EXPECT_EQ(texts[1].rfind(std::string(BackEndModule::kSound.what) + BackEndModule::kMissingText, 0), 0u)
        << texts[1];
    EXPECT_NE(texts[1].find(BackEndModule::kSound.fileName), std::string::npos) << texts[1];
}

// Every alert the record button brings, and the status line after them: the
// cause once, with no advice that belongs to another cause.
TEST(MissingBackEndTest, ARecordingThatCannotStartNamesItsOwnCauseOnce) {
    TempDocumentsFolder empty;
    const std::string absentSong = (empty.Path() / "no-such-song.wav").string();
    // The option functions capture the folder and the path by reference; both are declared above
    // and outlive the loop that calls them.
    const struct {
        const char* name;
        std::function<void(platform::LaunchOptions&)> options;
        std::vector<std::string> titles;
        std::string messageStart;
        std::string status;
    } cases[] = {
        {"no sound module", [&](platform::LaunchOptions& o) { o.modules = empty.Path().string(); },
         {BackEndModule::kMissingTitle}, std::string(BackEndModule::kSound.what) + BackEndModule::kMissingText,
         RecordingSession::kNoSoundStatus},
        {"microphone file missing", [&](platform::LaunchOptions& o) { o.microphone = absentSong; },
         {RecordingSession::kProblemTitle}, RecordingSession::kMicrophoneFileMessage,
         RecordingSession::kMicrophoneFileStatus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh app per case, so an alert or status from one cause cannot show up under the
        // next.
        ScreenHarness app(c.options);
        app.ShowInitialScene();
        auto* intro = app.WaitForTopScreen<screens::IntroSceneViewController>();
        ASSERT_NE(intro, nullptr);

        app.Tap("btnRecord");
        // Presses the first button of each alert so that a following one can appear, and ends once
        // none comes within 1.5 seconds.
        std::vector<ScreenHarness::Alert> shown;
        while (app.WaitForAlert(std::chrono::milliseconds(1500))) shown.push_back(app.PressAlertButton(0));

        std::vector<std::string> titles;
        for (const auto& alert : shown) titles.push_back(alert.texts.at(0));
        // Compares the whole list, so a second alert for the same cause fails as surely as a wrong
        // title.
        EXPECT_EQ(titles, c.titles);
        // Guards front() on the next line, which is undefined for an empty list.
        ASSERT_FALSE(shown.empty());
        const std::string message = shown.front().texts.at(1);
        EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << message;
        // Just the microphone case has a path to name; its message must contain the missing file
        // and must not advise connecting a device.
        if (c.titles.front() == RecordingSession::kProblemTitle) {
            EXPECT_NE(message.find(absentSong), std::string::npos) << message;
            EXPECT_EQ(message.find("Connect"), std::string::npos) << message;
        }
        // Read after the last alert is closed, so it is the status the user is left with.
        EXPECT_EQ(intro->statusInfoLabel->Text(), c.status);
        EXPECT_FALSE(intro->Session().IsRecording());
    }
}

}  // namespace

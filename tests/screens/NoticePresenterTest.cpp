/*
 * Checks that a notice reaches the user as an alert over the screen on top, and that an answered
 * notice does not come back. Two tests write a damaged file into the test's documents folder, let
 * the app read it and compare the alert's texts with the expected title and the path where the
 * damaged file is kept. The last one posts a notice directly and closes the screen beneath its
 * alert before it is answered. In each, the order of damage, reset, tap and wait decides which
 * screen the alert appears over.
 */
#include "screens/NoticePresenter.h"

#include "core/settings/SettingsStore.h"
#include "core/settings/UserSettings.h"
#include "core/spottings/SpottingDatabase.h"
#include "platform/UserNotices.h"
#include "screens/recording/IntroSceneViewController.h"
#include "screens/spottings/SpottingsViewController.h"

#include "support/ScreenFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using core::SettingsStore;
using core::SpottingDatabase;
using screens::IntroSceneViewController;
using Texts = std::vector<std::string>;

class NoticePresenterTest : public ::testing::Test, public testing_support::ScreenHarness {
protected:
    // Settings and spottings are both expected under the settings store's suffix, appended to the
    // whole file name, in the same folder as the original.
    fs::path Aside(const char* file) const {
        return documents.Path() / (std::string(file) + SettingsStore::kUnreadableSuffix);
    }
};

TEST_F(NoticePresenterTest, ADamagedSettingsFileIsToldOnceOverTheFirstScreenWithWhereItIsKept) {
    // As the next launch finds it; the first start's alert is answered again.
    std::ofstream(documents.Path() / SettingsStore::kFileName) << "{ damaged";
    // The damaged file has to be on disk before the stores are reset, so that the next Instance()
    // call is the one that reads it.
    SettingsStore::ResetForTest();
    core::UserSettings::ResetForTest();
    SettingsStore::Instance().SetInt(IntroSceneViewController::kFirstStartKey, -1);

    ShowInitialScene();
    ASSERT_TRUE(WaitForAlert());
    EXPECT_EQ(PressAlertButton(0).texts,
              (Texts{SettingsStore::kUnreadableTitle, SettingsStore::kMovedAsideText +
                                                          Aside(SettingsStore::kFileName).string()}));
    // A second of virtual time gives a repeated notice its chance to show.
    Advance(std::chrono::seconds(1));
    EXPECT_FALSE(ShownAlert());
}

TEST_F(NoticePresenterTest, ADamagedSpottingsFileIsToldOverTheListThatFindsIt) {
    ShowInitialScene();
    auto* intro = WaitForTopScreen<IntroSceneViewController>();
    ASSERT_NE(intro, nullptr);
    // Written once the start screen is up, so that opening the list is what meets the damage.
    std::ofstream(documents.Path() / SpottingDatabase::kFileName) << std::string(4096, 'x');

    // Queued before the tap, because the alert comes up while the list is opening. Its texts are
    // read afterwards from AnsweredAlerts().
    AnswerNextAlert(0);
    Tap(*intro->btnMySpottingsOutlet);
    ASSERT_TRUE(WaitUntil([&] { return !AnsweredAlerts().empty(); }));
    EXPECT_EQ(AnsweredAlerts().front().texts,
              (Texts{SpottingDatabase::kDamagedTitle, SpottingDatabase::kKeptAsideMessage +
                                                          Aside(SpottingDatabase::kFileName).string()}));
    EXPECT_NE(WaitForTopScreen<screens::SpottingsViewController>(), nullptr);
}

TEST_F(NoticePresenterTest, ANoticeWhoseScreenWentUnansweredShowsAgainOverTheNext) {
    ShowInitialScene();
    auto* intro = WaitForTopScreen<IntroSceneViewController>();
    ASSERT_NE(intro, nullptr);
    auto cover = platform::ui::ViewController::Make<platform::ui::ViewController>();
    intro->PresentViewController(cover, false);
    // The cover must be on top before the notice is posted, or the alert would belong to the start
    // screen and closing the cover would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return TopScreen() == cover.get(); }));

    platform::UserNotices::Instance().Post({"Title", "Message"});
    ASSERT_TRUE(WaitForAlert());
    // Closing the cover takes the unanswered alert away with it, so the alert awaited below is a
    // second showing of the same notice.
    cover->DismissViewController(false);
    ASSERT_TRUE(WaitUntil([&] { return TopScreen() == intro; }));

    ASSERT_TRUE(WaitForAlert());
    EXPECT_EQ(PressAlertButton(0).texts, (Texts{"Title", "Message"}));
    platform::UserNotices::Instance().Post({"Title", "Message"});  // told once
    Advance(std::chrono::seconds(1));
    EXPECT_FALSE(ShownAlert());
}

}  // namespace

#include "platform/Files.h"
#include "platform/dispatch/MainThread.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "screens/RegisterScreens.h"
#include "screens/recording/IntroSceneViewController.h"

#include "support/WindowCapture.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace ui = platform::ui;
using screens::IntroSceneViewController;

// The app's own storyboard in a shown window.
class IntroSceneTest : public testing::Test {
protected:
    IntroSceneTest() {
        ui::ClassRegistry::ResetForTest();
        screens::RegisterScreens();
        storyboard_ = ui::Storyboard::Load(platform::Files::Resource(ui::Storyboard::kMainFileName));
        window_ = std::make_unique<ui::Window>();
        window_->SetRootViewController(storyboard_->InstantiateInitialViewController());
        window_->Show();
        navigation_ = dynamic_cast<ui::NavigationController*>(window_->RootViewController());
        intro_ = navigation_ ? dynamic_cast<IntroSceneViewController*>(navigation_->TopViewController()) : nullptr;
    }
    ~IntroSceneTest() override {
        window_.reset();
        platform::dispatch::MainThread::RunPending();
        ui::ClassRegistry::ResetForTest();
    }

    std::shared_ptr<ui::Storyboard> storyboard_;
    std::unique_ptr<ui::Window> window_;
    ui::NavigationController* navigation_ = nullptr;
    IntroSceneViewController* intro_ = nullptr;
};

TEST_F(IntroSceneTest, AppStartsOnTheStartScreenInsideABarlessNavigationController) {
    ASSERT_NE(navigation_, nullptr);
    ASSERT_NE(intro_, nullptr);
    EXPECT_TRUE(navigation_->NavigationBarHidden());
    EXPECT_EQ(intro_->AppearanceState(), ui::ViewController::Appearance::Appeared);
    EXPECT_EQ(intro_->View()->size(), QSize(ui::Window::kWidth, ui::Window::kHeight));
}

TEST_F(IntroSceneTest, EveryOutletIsWiredAndEveryActionHasAWidget) {
    ASSERT_NE(intro_, nullptr);
    const std::pair<const char*, ui::View*> outlets[] = {
        {"btnBirdIndexOutlet", intro_->btnBirdIndexOutlet.get()},
        {"btnMySpottingsOutlet", intro_->btnMySpottingsOutlet.get()},
        {"btnNotification", intro_->btnNotification.get()},
        {"btnSivarondLogoOutlet", intro_->btnSivarondLogoOutlet.get()},
        {"circleImage", intro_->circleImage.get()},
        {"NotificationImageViewTypeOutlet", intro_->NotificationImageViewTypeOutlet.get()},
        {"NotificationLabelOutlet", intro_->NotificationLabelOutlet.get()},
        {"statusBackgroundImage", intro_->statusBackgroundImage.get()},
        {"statusInfoLabel", intro_->statusInfoLabel.get()},
        {"viewMenu", intro_->viewMenu.get()},
        {"ViewNotificationOutlet", intro_->ViewNotificationOutlet.get()},
    };
    for (const auto& [name, outlet] : outlets) {
        SCOPED_TRACE(name);
        ASSERT_NE(outlet, nullptr);
        ASSERT_NE(outlet->Widget(), nullptr);
        EXPECT_EQ(outlet->Widget()->objectName(), name);
    }

    const ui::Scene* scene = storyboard_->FindScene(intro_->SceneIdentifier());
    ASSERT_NE(scene, nullptr);
    for (const auto& action : IntroSceneViewController::ActionTable()) {
        SCOPED_TRACE(action.Name);
        auto wiring = std::find_if(scene->Actions.begin(), scene->Actions.end(),
                                   [&](const auto& a) { return a.Handler == action.Name; });
        ASSERT_NE(wiring, scene->Actions.end());
        auto* button = intro_->View()->findChild<QAbstractButton*>(QString::fromStdString(wiring->Widget));
        ASSERT_NE(button, nullptr);
        button->click();  // the handlers are still empty: nothing may break
    }
    EXPECT_EQ(intro_->AppearanceState(), ui::ViewController::Appearance::Appeared);

    intro_->ReleaseDesignerOutlets();
    for (auto* outlet : {static_cast<void*>(intro_->btnBirdIndexOutlet.get()), static_cast<void*>(intro_->circleImage.get()),
                         static_cast<void*>(intro_->statusInfoLabel.get()), static_cast<void*>(intro_->viewMenu.get())})
        EXPECT_EQ(outlet, nullptr);
}

TEST_F(IntroSceneTest, StartsWithTheMenuClosedAndTheBannerTransparent) {
    ASSERT_NE(intro_, nullptr);
    EXPECT_GE(intro_->viewMenu->Frame().X, ui::Window::kWidth);
    EXPECT_EQ(intro_->ViewNotificationOutlet->Alpha(), 0.0);
    EXPECT_EQ(intro_->btnNotification->Alpha(), 0.0);
    EXPECT_NE(intro_->circleImage->GetImage(), nullptr);

    // The screen as the user sees it, for a look by eye when a test fails.
    const auto folder = std::filesystem::temp_directory_path() / ("sivarond-intro-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "IntroScene.png";
    ASSERT_TRUE(support::WindowCapture::SaveCurrentWindow(file));
    const QImage shot(QString::fromStdString(file.string()));
    EXPECT_EQ(shot.size(), QSize(ui::Window::kWidth * 2, ui::Window::kHeight * 2));
    // The record button's red shows in the middle of the circle.
    const QColor middle = shot.pixelColor(shot.width() / 2, 270 * 2);
    EXPECT_GT(middle.red(), 150);
    EXPECT_LT(middle.green(), 100);
    std::filesystem::remove_all(folder);
}

}  // namespace

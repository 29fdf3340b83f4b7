#include "screens/recording/IntroSceneViewController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

#include "support/ScreenFixture.h"
#include "support/WindowCapture.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

namespace ui = platform::ui;
using screens::IntroSceneViewController;

// The app as it starts: its storyboard's first screen in a shown window.
class IntroSceneTest : public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        intro_ = WaitForTopScreen<IntroSceneViewController>();
        ASSERT_NE(intro_, nullptr);
    }

    IntroSceneViewController* intro_ = nullptr;
};

TEST_F(IntroSceneTest, AppStartsOnTheStartScreenInsideABarlessNavigationController) {
    auto* navigation = dynamic_cast<ui::NavigationController*>(Window().RootViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->TopViewController(), intro_);
    EXPECT_TRUE(navigation->NavigationBarHidden());
    EXPECT_EQ(intro_->AppearanceState(), ui::ViewController::Appearance::Appeared);
    EXPECT_EQ(intro_->View()->size(), QSize(ui::Window::kWidth, ui::Window::kHeight));
}

TEST_F(IntroSceneTest, EveryOutletIsWiredAndEveryActionHasAWidget) {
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

    // Wiring, not the user's steps: some of these buttons are out of reach until the screen shows them.
    const ui::Scene* scene = Storyboard().FindScene(intro_->SceneIdentifier());
    ASSERT_NE(scene, nullptr);
    for (const auto& action : IntroSceneViewController::ActionTable()) {
        SCOPED_TRACE(action.Name);
        auto wiring = std::find_if(scene->Actions.begin(), scene->Actions.end(),
                                   [&](const auto& a) { return a.Handler == action.Name; });
        ASSERT_NE(wiring, scene->Actions.end());
        auto* button = intro_->View()->findChild<QAbstractButton*>(QString::fromStdString(wiring->Widget));
        ASSERT_NE(button, nullptr);
        button->click();  // the handlers are still empty: nothing may break
        RunPending();
    }
    EXPECT_EQ(TopScreen(), intro_);
    EXPECT_EQ(intro_->AppearanceState(), ui::ViewController::Appearance::Appeared);
    EXPECT_FALSE(ShownAlert());

    intro_->ReleaseDesignerOutlets();
    for (auto* outlet : {static_cast<void*>(intro_->btnBirdIndexOutlet.get()), static_cast<void*>(intro_->circleImage.get()),
                         static_cast<void*>(intro_->statusInfoLabel.get()), static_cast<void*>(intro_->viewMenu.get())})
        EXPECT_EQ(outlet, nullptr);
}

TEST_F(IntroSceneTest, StartsWithTheMenuClosedAndTheBannerTransparent) {
    EXPECT_GE(intro_->viewMenu->Frame().X, ui::Window::kWidth);
    EXPECT_EQ(intro_->ViewNotificationOutlet->Alpha(), 0.0);
    EXPECT_EQ(intro_->btnNotification->Alpha(), 0.0);
    EXPECT_NE(intro_->circleImage->GetImage(), nullptr);

    // What the user can reach: the menu's items and the banner's button are out of reach.
    EXPECT_THROW(Tap("btnOpenPromo"), std::logic_error);
    EXPECT_THROW(Tap(*intro_->btnNotification), std::logic_error);
    EXPECT_NO_THROW(Tap("btnToggleMenu"));
    EXPECT_NO_THROW(Tap("btnRecord"));
    EXPECT_NO_THROW(Tap(*intro_->btnBirdIndexOutlet));

    // The screen as the user sees it, kept in the test's documents folder.
    const auto file = documents.Path() / "IntroScene.png";
    ASSERT_TRUE(support::WindowCapture::SaveCurrentWindow(file));
    const QImage shot(QString::fromStdString(file.string()));
    EXPECT_EQ(shot.size(), QSize(ui::Window::kWidth * 2, ui::Window::kHeight * 2));
    // The record button's red shows in the middle of the circle.
    const QColor middle = shot.pixelColor(shot.width() / 2, 270 * 2);
    EXPECT_GT(middle.red(), 150);
    EXPECT_LT(middle.green(), 100);
}

}  // namespace

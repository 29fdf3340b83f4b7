#pragma once

#include "platform/ui/ActionBinding.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/OutletBinding.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace screens {

// The start screen: the hub from which the user records a bird and reaches
// the other screens.
class IntroSceneViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "IntroSceneViewController";

    IntroSceneViewController() = default;
    ~IntroSceneViewController() override;

    bool PrefersStatusBarHidden() const override;

    // Actions.
    void btnToggleMenuAction(QObject* sender);
    void btnNotificationAction(QObject* sender);
    void btnStartAppAction(QObject* sender);
    void btnStartBirdIndex(QObject* sender);
    void btnOpenOstrelundURL(QObject* sender);
    void btnOpenPromoURL(QObject* sender);
    void btnStartBirdSpottings(QObject* sender);
    void btnClickLogoAction(QObject* sender);
    void btnRecordAction(QObject* sender);

    // Outlets, wired by the storyboard when the view loads.
    std::unique_ptr<platform::ui::Button> btnBirdIndexOutlet;
    std::unique_ptr<platform::ui::Button> btnMySpottingsOutlet;
    std::unique_ptr<platform::ui::Button> btnNotification;
    std::unique_ptr<platform::ui::Button> btnSivarondLogoOutlet;
    std::unique_ptr<platform::ui::ImageView> circleImage;
    std::unique_ptr<platform::ui::ImageView> NotificationImageViewTypeOutlet;
    std::unique_ptr<platform::ui::Label> NotificationLabelOutlet;
    std::unique_ptr<platform::ui::ImageView> statusBackgroundImage;
    std::unique_ptr<platform::ui::Label> statusInfoLabel;
    std::unique_ptr<platform::ui::View> viewMenu;
    std::unique_ptr<platform::ui::View> ViewNotificationOutlet;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();
};

}  // namespace screens

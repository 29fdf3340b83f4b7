#include "screens/recording/IntroSceneViewController.h"

namespace screens {

using platform::ui::Action;
using platform::ui::Outlet;

IntroSceneViewController::~IntroSceneViewController() { ReleaseDesignerOutlets(); }

bool IntroSceneViewController::PrefersStatusBarHidden() const { return ViewController::PrefersStatusBarHidden(); }

void IntroSceneViewController::btnToggleMenuAction(QObject*) {}
void IntroSceneViewController::btnNotificationAction(QObject*) {}
void IntroSceneViewController::btnStartAppAction(QObject*) {}
void IntroSceneViewController::btnStartBirdIndex(QObject*) {}
void IntroSceneViewController::btnOpenOstrelundURL(QObject*) {}
void IntroSceneViewController::btnOpenPromoURL(QObject*) {}
void IntroSceneViewController::btnStartBirdSpottings(QObject*) {}
void IntroSceneViewController::btnClickLogoAction(QObject*) {}
void IntroSceneViewController::btnRecordAction(QObject*) {}

void IntroSceneViewController::ReleaseDesignerOutlets() {
    btnNotification.reset();
    btnSivarondLogoOutlet.reset();
    circleImage.reset();
    NotificationImageViewTypeOutlet.reset();
    NotificationLabelOutlet.reset();
    statusBackgroundImage.reset();
    statusInfoLabel.reset();
    viewMenu.reset();
    ViewNotificationOutlet.reset();
    btnMySpottingsOutlet.reset();
    btnBirdIndexOutlet.reset();
}

std::vector<platform::ui::OutletBinding> IntroSceneViewController::OutletTable() {
    using Self = IntroSceneViewController;
    return {
        Outlet("btnBirdIndexOutlet", &Self::btnBirdIndexOutlet),
        Outlet("btnMySpottingsOutlet", &Self::btnMySpottingsOutlet),
        Outlet("btnNotification", &Self::btnNotification),
        Outlet("btnSivarondLogoOutlet", &Self::btnSivarondLogoOutlet),
        Outlet("circleImage", &Self::circleImage),
        Outlet("NotificationImageViewTypeOutlet", &Self::NotificationImageViewTypeOutlet),
        Outlet("NotificationLabelOutlet", &Self::NotificationLabelOutlet),
        Outlet("statusBackgroundImage", &Self::statusBackgroundImage),
        Outlet("statusInfoLabel", &Self::statusInfoLabel),
        Outlet("viewMenu", &Self::viewMenu),
        Outlet("ViewNotificationOutlet", &Self::ViewNotificationOutlet),
    };
}

std::vector<platform::ui::ActionBinding> IntroSceneViewController::ActionTable() {
    using Self = IntroSceneViewController;
    return {
        Action("btnToggleMenuAction", &Self::btnToggleMenuAction),
        Action("btnNotificationAction", &Self::btnNotificationAction),
        Action("btnStartAppAction", &Self::btnStartAppAction),
        Action("btnStartBirdIndex", &Self::btnStartBirdIndex),
        Action("btnOpenOstrelundURL", &Self::btnOpenOstrelundURL),
        Action("btnOpenPromoURL", &Self::btnOpenPromoURL),
        Action("btnStartBirdSpottings", &Self::btnStartBirdSpottings),
        Action("btnClickLogoAction", &Self::btnClickLogoAction),
        Action("btnRecordAction", &Self::btnRecordAction),
    };
}

}  // namespace screens

/*
 * Fills a profile form from the stored settings and writes it back when the user confirms. The
 * stored values enter the fields in ViewDidAppear, and okButtonAction reads them back out, so
 * edits live in the views until then. Each change of the address runs UpdateOkButton, which
 * decides whether OK can be pressed; okButtonAction relies on that and does not test the address
 * again. The outlets must be wired before ViewDidLoad, because the code uses them without null
 * tests.
 */
#include "screens/recording/RegisterViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/settings/UserSettings.h"
#include "core/support/AppInfo.h"
#include "core/support/FileHelper.h"
#include "core/support/Logger.h"
#include "platform/ui/views/ControlState.h"
#include "platform/ui/gestures/TapGestureRecognizer.h"
#include "platform/ui/views/View.h"
#include "screens/recording/IntroSceneViewController.h"

#include <charconv>

namespace screens {

using platform::ui::Action;
using platform::ui::ControlState;
using platform::ui::Outlet;

RegisterViewController::~RegisterViewController() { ReleaseDesignerOutlets(); }

void RegisterViewController::ViewDidLoad() {
    // The handlers capture a plain field pointer and this. Both stay valid because the screen owns
    // the fields through its outlets.
    ViewController::ViewDidLoad();
    // Every field of the screen reports to it when it is left.
    for (auto* field : {textFieldEmail.get(), textFieldUsername.get(), textFieldAge.get()})
        field->SetEndEditingHandler([this, field] { EditingEnded(*field); });
    // The gender button names the choice it shows: selected is gender 1.
    btnGender->SetTitle(kGenderTextA, ControlState::Normal);
    btnGender->SetTitle(kGenderTextB, ControlState::Selected);
}

void RegisterViewController::ViewWillAppear(bool animated) {
    ViewController::ViewWillAppear(animated);
    platform::ui::View(View()).SetBackgroundColor({0, 0, 0, 0});
    // A missing key and an empty one are treated alike: both show the replacement text instead of
    // a blank label.
    const auto key = core::UserSettings::Instance().UserKey();
    labelUserKey->SetText(key && !key->empty() ? *key : kNoUserKeyText);
    labelVersion->SetText(kVersionPrefix + core::AppInfo::GetVersion());
}

void RegisterViewController::ViewDidAppear(bool animated) {
    ViewController::ViewDidAppear(animated);
    core::AnalyticsTracker::TrackScreen(kScreenName);

    const auto& settings = core::UserSettings::Instance();
    // Missing values become empty text, so a new profile starts with blank address and name
    // fields. This runs on each appearance and replaces whatever the fields held, including edits
    // not yet stored.
    textFieldEmail->SetText(settings.Email().value_or(""));
    textFieldUsername->SetText(settings.UserName().value_or(""));
    textFieldAge->SetText(std::to_string(settings.Age()));
    // The button starts on the stored gender, so that OK without touching it keeps it.
    btnGender->SetSelected(settings.Gender() != 0);

    // The address was just set by code, so the button is worked out here once instead of waiting
    // for the first edit. An empty stored address counts as acceptable and leaves OK enabled.
    okButton->SetEnabled(false);
    UpdateOkButton();

    textFieldEmail->SetShouldReturnHandler([this] {
        textFieldEmail->ResignFirstResponder();
        return true;
    });
    // The view takes ownership of the recogniser and keyboardTap_ merely points at it. The test
    // keeps a second appearance from adding another recogniser to the same view.
    if (!keyboardTap_)
        keyboardTap_ = platform::ui::View(View()).AddGestureRecognizer(
            std::make_unique<platform::ui::TapGestureRecognizer>([this] { DismissKeyboard(); }));
    textFieldEmail->SetEditingChangedHandler([this] {
        core::Logger::Log(kEmailChangedLine);
        UpdateOkButton();
    });
}

void RegisterViewController::changeGenderAction(QObject*) { btnGender->SetSelected(!btnGender->Selected()); }

// The setters come first and Save follows them, so one call covers all four values. Age text that
// is no number is stored as 0, because ParseAge returns that instead of failing.
void RegisterViewController::okButtonAction(QObject*) {
    auto& settings = core::UserSettings::Instance();
    settings.SetEmail(textFieldEmail->Text());
    settings.SetUserName(textFieldUsername->Text());
    settings.SetAge(ParseAge(textFieldAge->Text()));
    settings.SetGender(btnGender->Selected() ? 1 : 0);
    settings.Save();
    core::AnalyticsTracker::TrackFixedEvent12();
    DismissViewController(true);
    core::Logger::Log(kSavedLine);
}

void RegisterViewController::backButtonAction(QObject*) { DismissViewController(true); }

void RegisterViewController::disclaimerButtonAction(QObject*) {
    platform::dispatch::FireAndForget(ShowDisclaimer());
}

platform::dispatch::Task<void> RegisterViewController::ShowDisclaimer() {
    core::AnalyticsTracker::TrackScreen(kDisclaimerScreenName);
    // The disclaimer is the start screen's first-run alert.
    co_await ShowAlert(IntroSceneViewController::kFirstStartAlertTitle,
                       IntroSceneViewController::kFirstStartAlertMessage,
                       {IntroSceneViewController::kFirstStartAlertButton});
}

// The field is not looked at: leaving any of the three logs the same line.
void RegisterViewController::EditingEnded(platform::ui::TextField&) { core::Logger::Log(kEditingEndedLine); }

// The empty address is tested separately because IsValidEmail rejects it, while a profile without
// an address is allowed.
void RegisterViewController::UpdateOkButton() {
    const std::string email = textFieldEmail->Text();
    const bool acceptable = email.empty() || IsValidEmail(email);
    imageViewStatus->SetHighlighted(acceptable);
    okButton->SetEnabled(acceptable);
}

void RegisterViewController::DismissKeyboard() { platform::ui::View(View()).EndEditing(); }

bool RegisterViewController::IsValidEmail(const std::optional<std::string>& text) {
    return core::FileHelper::IsValidEmail(text);
}

// The text is trimmed, then must be used up completely by the number. " +42 " becomes "42" and
// gives 42, "-5" gives -5, "4x" stops at the x and gives 0, and "99999999999" is out of range and
// gives 0. "+-5" keeps its plus, so from_chars refuses it; dropping the plus there would let it
// through as -5.
std::int32_t RegisterViewController::ParseAge(std::string_view text) {
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    // from_chars takes a minus but not a plus.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// After this the outlets are null, so no method that uses a view may run any more.
void RegisterViewController::ReleaseDesignerOutlets() {
    labelUserKey.reset();
    btnGender.reset();
    imageViewStatus.reset();
    labelVersion.reset();
    okButton.reset();
    textFieldAge.reset();
    textFieldEmail.reset();
    textFieldStatus.reset();
    textFieldUsername.reset();
}

// The text and the member pointer are separate: renaming a member changes the pointer but leaves
// the name that is looked up as it was.
std::vector<platform::ui::OutletBinding> RegisterViewController::OutletTable() {
    using Self = RegisterViewController;
    return {
        Outlet("btnGender", &Self::btnGender),
        Outlet("imageViewStatus", &Self::imageViewStatus),
        Outlet("labelUserKey", &Self::labelUserKey),
        Outlet("labelVersion", &Self::labelVersion),
        Outlet("okButton", &Self::okButton),
        Outlet("textFieldAge", &Self::textFieldAge),
        Outlet("textFieldEmail", &Self::textFieldEmail),
        Outlet("textFieldStatus", &Self::textFieldStatus),
        Outlet("textFieldUsername", &Self::textFieldUsername),
    };
}

std::vector<platform::ui::ActionBinding> RegisterViewController::ActionTable() {
    using Self = RegisterViewController;
    return {
        Action("changeGenderAction", &Self::changeGenderAction),
        Action("okButtonAction", &Self::okButtonAction),
        Action("backButtonAction", &Self::backButtonAction),
        Action("disclaimerButtonAction", &Self::disclaimerButtonAction),
    };
}

}  // namespace screens

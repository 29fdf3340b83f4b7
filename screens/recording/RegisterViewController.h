#pragma once

#include "platform/dispatch/Task.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/TextField.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {
class TapGestureRecognizer;
}

namespace screens {

// The profile: e-mail address, user name, age and gender, kept in
// UserSettings. The address is checked as it is typed, and only an empty or
// acceptable one can be stored. OK stores and closes, back closes and forgets
// the edits.
class RegisterViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "RegisterViewController";
    static constexpr const char* kScreenName = "Profile";
    static constexpr const char* kDisclaimerScreenName = "Profile disclaimer";
    static constexpr const char* kVersionPrefix = "Version ";
    // Shown in place of a user key the service has not given.
    static constexpr const char* kNoUserKeyText = "None given yet";
    // btnGender's titles: not selected (gender 0) and selected (gender 1).
    static constexpr const char* kGenderTextA = "Male";
    static constexpr const char* kGenderTextB = "Female";
    static constexpr const char* kEditingEndedLine = "Profile: a field was left";
    static constexpr const char* kEmailChangedLine = "Profile: the e-mail address changed";
    static constexpr const char* kSavedLine = "Profile: saved";

    RegisterViewController() = default;
    ~RegisterViewController() override;

    void ViewDidLoad() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;

    // Actions.
    void changeGenderAction(QObject* sender);
    void okButtonAction(QObject* sender);
    void backButtonAction(QObject* sender);
    void disclaimerButtonAction(QObject* sender);

    // A text field of the screen lost the keyboard.
    void EditingEnded(platform::ui::TextField& field);

    // Acceptable (empty, or a valid address): the status picture is
    // highlighted and OK is enabled.
    void UpdateOkButton();
    void DismissKeyboard();

    // The address test the whole app uses: false for none and the empty text.
    static bool IsValidEmail(const std::optional<std::string>& text);
    // Decimal digits with an optional sign, white space around allowed; 0 when
    // the text is anything else or does not fit 32 bits.
    static std::int32_t ParseAge(std::string_view text);

    // Outlets, wired by the storyboard when the view loads.
    std::unique_ptr<platform::ui::Button> btnGender;
    std::unique_ptr<platform::ui::ImageView> imageViewStatus;
    std::unique_ptr<platform::ui::Label> labelUserKey;
    std::unique_ptr<platform::ui::Label> labelVersion;
    std::unique_ptr<platform::ui::Button> okButton;
    std::unique_ptr<platform::ui::TextField> textFieldAge;
    std::unique_ptr<platform::ui::TextField> textFieldEmail;
    std::unique_ptr<platform::ui::Label> textFieldStatus;
    std::unique_ptr<platform::ui::TextField> textFieldUsername;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

private:
    platform::dispatch::Task<void> ShowDisclaimer();

    platform::ui::TapGestureRecognizer* keyboardTap_ = nullptr;
};

}  // namespace screens

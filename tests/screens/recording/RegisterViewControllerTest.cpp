/*
 * Checks the profile screen by typing and tapping as a user would and then reading the settings it
 * leaves behind. The tests fill the shared settings first, present the screen over another one,
 * edit its fields and close it with OK or Back. What OK stores is read from memory and, after a
 * reset, from the settings file; what Back leaves alone is compared with both. The state of OK and
 * of the status picture is followed while an address grows, and age parsing is tested without a
 * screen.
 */
#include "screens/recording/RegisterViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/UserSettings.h"
#include "core/support/AppInfo.h"
#include "screens/recording/IntroSceneViewController.h"
#include "platform/ui/storyboard/Storyboard.h"

#include "support/ScreenHarness.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using screens::RegisterViewController;
using Alert = testing_support::ScreenHarness::Alert;

// Binary mode keeps the bytes as they are for an exact comparison. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The profile presented over a plain screen, as the menu presents it.
class RegisterViewControllerTest : public ::testing::Test, public testing_support::ScreenHarness {
protected:
    // Any screen that is not the profile would do; its scene name later proves that the profile
    // has closed.
    void SetUp() override { ShowScene("InfoViewController"); }

    // The screen fills its fields from the settings when it opens, so a test must set those first.
    // Returns null if the profile does not come up, hence the assertion after each call.
    RegisterViewController* Open() {
        TopScreen()->PresentViewController(Storyboard().InstantiateViewController(RegisterViewController::kClassName),
                                           false);
        return WaitForTopScreen<RegisterViewController>();
    }

    // Types into the field as the user does, one key at a time; '\b' is Backspace.
    void Type(const platform::ui::TextField& field, const std::string& keys) {
        QWidget* widget = field.Widget();
        widget->setFocus();
        for (char key : keys) {
            // A letter travels as the event's text with no key code, while Backspace is known by
            // its key code and has no text.
            QKeyEvent press(QEvent::KeyPress, key == '\b' ? Qt::Key_Backspace : 0, Qt::NoModifier,
                            key == '\b' ? QString() : QString(QChar(key)));
            // Delivered at once and straight to the field, so no active window is needed and the
            // next key meets the updated text.
            QApplication::sendEvent(widget, &press);
        }
        RunPending();
    }

    // One Backspace for each byte of the text, three for Ann. That equals the number of characters
    // for the plain letters and digits used here.
    void Clear(const platform::ui::TextField& field) { Type(field, std::string(field.Text().size(), '\b')); }

    // Lies in the harness's own documents folder, so no real profile is touched.
    std::filesystem::path SettingsFile() const { return documents.Path() / core::SettingsStore::kFileName; }
};

TEST_F(RegisterViewControllerTest, AnEmptyAddressIsAcceptedAndOkStoresTheProfileAndCloses) {
    auto* profile = Open();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->textFieldEmail->Text(), "");
    EXPECT_EQ(profile->labelUserKey->Text(), RegisterViewController::kNoUserKeyText);
    // The highlighted picture stands for an acceptable address, and an empty one counts as such
    // because the address is optional.
    EXPECT_TRUE(profile->imageViewStatus->Highlighted());
    EXPECT_TRUE(profile->okButton->Enabled());

    Type(*profile->textFieldUsername, "Ada");
    Type(*profile->textFieldAge, "42");
    Tap(*profile->okButton);

    const auto& settings = core::UserSettings::Instance();
    EXPECT_EQ(settings.Email(), "");
    EXPECT_EQ(settings.UserName(), "Ada");
    EXPECT_EQ(settings.Age(), 42);
    // The gender button was not touched, so the default is stored along with the typed values.
    EXPECT_EQ(settings.Gender(), 0);
    // Stored in the file, not only in memory.
    core::UserSettings::ResetForTest();
    // Both objects are dropped, since the profile is read through the store and either could still
    // hold the values in memory. The settings are fetched anew afterwards instead of through the
    // earlier reference.
    core::SettingsStore::ResetForTest();
    EXPECT_EQ(core::UserSettings::Instance().UserName(), "Ada");
    EXPECT_EQ(core::UserSettings::Instance().Age(), 42);

    // The base class matches any screen, so the scene name in the next check is what tells the
    // profile from the one below.
    EXPECT_NE(WaitForTopScreen<platform::ui::ViewController>(), nullptr);
    EXPECT_EQ(TopScreen()->SceneIdentifier(), "InfoViewController");
    std::vector<std::string> seen;
    // Events are known by their label and the other hits by their screen name, which gives one
    // list in the order sent: opening the screen, then saving the profile, and nothing else.
    for (const auto& hit : analytics.Hits())
        seen.push_back(hit["type"] == "event" ? hit["label"].get<std::string>() : hit["screenName"].get<std::string>());
    EXPECT_EQ(seen, (std::vector<std::string>{RegisterViewController::kScreenName,
                                              core::AnalyticsTracker::kProfileSavedLabel}));
}

TEST_F(RegisterViewControllerTest, OkFollowsTheAddressLetterByLetterIgnoringCase) {
    auto* profile = Open();
    ASSERT_NE(profile, nullptr);
    // Acceptable only once the domain has a dot and a top level of two letters.
    const std::string address = "Ann.Lee@Example.ORG";
    // 18 letters: seven before the at sign, the sign, seven for the domain name, the dot and two
    // of the top level. With 17 typed the address ends in .O and OK is still disabled; the 19th
    // letter keeps it enabled.
    const std::size_t firstValid = std::string("Ann.Lee@Example.OR").size();
    for (std::size_t typed = 1; typed <= address.size(); ++typed) {
        SCOPED_TRACE(address.substr(0, typed));
        // Sends just the letter at index typed - 1, so the field holds exactly the prefix named in
        // the trace.
        Type(*profile->textFieldEmail, address.substr(typed - 1, 1));
        EXPECT_EQ(profile->okButton->Enabled(), typed >= firstValid);
        EXPECT_EQ(profile->imageViewStatus->Highlighted(), typed >= firstValid);
    }
    // A second at sign after the complete address makes it unacceptable again, so the check looks
    // at the whole text and not just its beginning.
    Type(*profile->textFieldEmail, "@");
    EXPECT_FALSE(profile->okButton->Enabled());
    Clear(*profile->textFieldEmail);
    EXPECT_TRUE(profile->okButton->Enabled()) << "emptied: acceptable again";

    Type(*profile->textFieldEmail, "ann.lee@example.org");
    Tap(*profile->okButton);
    EXPECT_EQ(core::UserSettings::Instance().Email(), "ann.lee@example.org");
}

TEST_F(RegisterViewControllerTest, AStoredAddressThatIsNotAcceptableKeepsOkDisabled) {
    // Set before opening: with no key pressed, the state of OK must come from the check made when
    // the screen is shown.
    core::UserSettings::Instance().SetEmail("ann.lee@");
    auto* profile = Open();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->textFieldEmail->Text(), "ann.lee@");
    EXPECT_FALSE(profile->okButton->Enabled());
    EXPECT_FALSE(profile->imageViewStatus->Highlighted());
}

// The parser is static, so no screen or harness is needed. Space is dropped at the ends but not
// inside: -3 with spaces around gives -3, while 4 2 gives 0. Trailing letters or a second sign
// also give 0. Numbers outside the int range become 0 and are not cut to the limit, so 2147483647
// is kept and 2147483648 is not.
TEST(RegisterViewControllerAgeTest, DigitsWithASignAndSpaceAroundElseZero) {
    const struct {
        const char* text;
        int age;
    } cases[] = {
        {"42", 42},       {"", 0},          {"4.5", 0},          {" -3 ", -3},          {"+7", 7},
        {"\t12\n", 12},   {"4 2", 0},       {"+-3", 0},          {"forty", 0},          {"42y", 0},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"2147483648", 0}, {"-2147483649", 0}, {" ", 0},
    };
    for (const auto& c : cases) {
        // The quotes make spaces, tabs and the empty text visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(RegisterViewController::ParseAge(c.text), c.age);
    }
}

// Each tap switches between the two values, so the saved one is stored plus taps, modulo 2: 0 with
// two taps gives 0 again, and 1 with one tap gives 0.
TEST_F(RegisterViewControllerTest, GenderIsTheButtonsStateWhichStartsOnTheStoredGender) {
    const struct {
        int stored;
        int taps;
        int saved;
        const char* title;  // shown before OK
    } cases[] = {
        {0, 0, 0, RegisterViewController::kGenderTextA},
        {0, 1, 1, RegisterViewController::kGenderTextB},
        {0, 2, 0, RegisterViewController::kGenderTextA},
        {1, 0, 1, RegisterViewController::kGenderTextB},  // untouched, the stored gender stays
        {1, 1, 0, RegisterViewController::kGenderTextA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", " << c.taps << " taps");
        // Set anew in every round, because the OK of the round before has overwritten it.
        core::UserSettings::Instance().SetGender(c.stored);
        auto* profile = Open();
        ASSERT_NE(profile, nullptr);
        for (int i = 0; i < c.taps; ++i) Tap(*profile->btnGender);
        EXPECT_EQ(profile->btnGender->CurrentTitle(), c.title);
        Tap(*profile->okButton);
        EXPECT_EQ(core::UserSettings::Instance().Gender(), c.saved);
        ASSERT_NE(WaitForTopScreen<platform::ui::ViewController>(), nullptr);
    }
}

TEST_F(RegisterViewControllerTest, ShowsTheStoredProfileAndBackForgetsTheEdits) {
    auto& settings = core::UserSettings::Instance();
    settings.SetEmail("ann@example.org");
    settings.SetUserName("Ann");
    settings.SetAge(37);
    settings.SetGender(1);
    settings.SetUserKey("K3Y-0042");
    // Writes the profile out so that the file exists and can serve as the reference for the
    // comparison after Back.
    settings.Save();
    const std::string file = ReadFile(SettingsFile());

    auto* profile = Open();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->textFieldEmail->Text(), "ann@example.org");
    EXPECT_EQ(profile->textFieldUsername->Text(), "Ann");
    EXPECT_EQ(profile->textFieldAge->Text(), "37");
    EXPECT_TRUE(profile->btnGender->Selected());
    EXPECT_EQ(profile->labelUserKey->Text(), "K3Y-0042");
    EXPECT_EQ(profile->labelVersion->Text(), RegisterViewController::kVersionPrefix + core::AppInfo::GetVersion());

    Clear(*profile->textFieldEmail);
    Type(*profile->textFieldEmail, "bob@example.org");
    Clear(*profile->textFieldUsername);
    Type(*profile->textFieldUsername, "Bob");
    // Not cleared before, so the field reads 371; a stored edit would show clearly against the
    // expected 37.
    Type(*profile->textFieldAge, "1");
    Tap(*profile->btnGender);
    Tap("btnBack");

    // The same settings object is read as before the screen opened, so an edit written to memory
    // alone would be noticed too.
    EXPECT_EQ(settings.Email(), "ann@example.org");
    EXPECT_EQ(settings.UserName(), "Ann");
    EXPECT_EQ(settings.Age(), 37);
    EXPECT_EQ(settings.Gender(), 1);
    // Byte for byte, which also catches a save that changed something other than the four values
    // above.
    EXPECT_EQ(ReadFile(SettingsFile()), file);
    ASSERT_NE(WaitForTopScreen<platform::ui::ViewController>(), nullptr);
    EXPECT_EQ(TopScreen()->SceneIdentifier(), "InfoViewController");
}

TEST_F(RegisterViewControllerTest, TheDisclaimerShowsTheFirstRunAlertWithOneButton) {
    auto* profile = Open();
    ASSERT_NE(profile, nullptr);
    Tap("btnDisclaimer");
    ASSERT_TRUE(WaitForAlert());
    using screens::IntroSceneViewController;
    // Pressing the button returns the alert it closed, so its texts and its single button can be
    // compared afterwards.
    EXPECT_EQ(PressAlertButton(0), (Alert{{IntroSceneViewController::kFirstStartAlertTitle,
                                           IntroSceneViewController::kFirstStartAlertMessage},
                                          {IntroSceneViewController::kFirstStartAlertButton}}));
    EXPECT_EQ(TopScreen(), profile);
    const auto hits = analytics.Hits();
    // Guards the access to the last hit, which must be the disclaimer's own screen name because
    // the profile's was sent earlier.
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.back()["screenName"], RegisterViewController::kDisclaimerScreenName);
}

}  // namespace

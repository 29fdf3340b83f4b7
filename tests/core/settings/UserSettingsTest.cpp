/*
 * Checks that the user settings load from the settings store when first used and reach it again
 * through Save, and that a notification derives its picture name and link test from its fields.
 * The user settings sit on top of the store, and both are singletons, so the fixture drops both
 * together. Reopen does the same in mid-test, which forces the values to come back from the file.
 * The notification tests need neither and use no fixture.
 */
#include "core/settings/NotificationInfo.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/UserSettings.h"

#include "support/TempDocumentsFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

using core::DateCulture;
using core::SettingsStore;
using core::UserSettings;
using namespace std::chrono;

class UserSettingsTest : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Both have to go. If the store stayed, new user settings would be filled from its memory and
    // a value that never reached the file would go unnoticed.
    static void Reset() {
        UserSettings::ResetForTest();
        SettingsStore::ResetForTest();
    }
    // The settings as the next process would load them.
    static UserSettings& Reopen() {
        Reset();
        return UserSettings::Instance();
    }
    TempDocumentsFolder folder;
};

TEST_F(UserSettingsTest, FirstLaunchHasNothingStored) {
    auto& settings = UserSettings::Instance();
    EXPECT_EQ(settings.UserName(), std::nullopt);
    EXPECT_EQ(settings.UniqueId(), std::nullopt);
    EXPECT_EQ(settings.Email(), std::nullopt);
    EXPECT_EQ(settings.UserKey(), std::nullopt);
    EXPECT_EQ(settings.Age(), 0);
    EXPECT_EQ(settings.StoredNumberB(), 0);  // loading replaces the constructor's 12
    EXPECT_TRUE(settings.IsStoredNumberCZero());
    EXPECT_EQ(settings.StoredDate(), DateCulture::MinValue());
    EXPECT_EQ(settings.Notification(), nullptr);
    EXPECT_EQ(settings.SpareNumber(), 3);
}

TEST_F(UserSettingsTest, SavedMembersComeBackInANewProcess) {
    // The fraction of 987654 microseconds is there to be lost: the date is stored as text down to
    // the second and comes back as 18:05:42.
    const auto date = local_days{2024y / May / 17} + 18h + 5min + 42s + 987654us;
    {
        // The reference lives in its own block, so it cannot be used by mistake after Reopen has
        // dropped the instance.
        auto& settings = UserSettings::Instance();
        settings.SetUserName("Anna Berg");
        settings.SetEmail("anna@example.org");
        settings.SetUniqueId("id-72");
        settings.SetAge(41);
        settings.SetGender(1);
        settings.SetStoredNumberA(-5);
        settings.SetStoredNumberB(12);
        settings.SetStoredNumberC(7);
        settings.SetStoredDate(date);
        settings.SetNotification(std::make_shared<core::NotificationInfo>("hi", "info", std::nullopt));
        settings.SetSpareNumber(9);
        settings.Save();
    }
    auto& loaded = Reopen();
    EXPECT_EQ(loaded.UserName(), "Anna Berg");
    EXPECT_EQ(loaded.Email(), "anna@example.org");
    EXPECT_EQ(loaded.UserKey(), std::nullopt);
    EXPECT_EQ(loaded.UniqueId(), "id-72");
    EXPECT_EQ(loaded.Age(), 41);
    EXPECT_EQ(loaded.Gender(), 1);
    EXPECT_EQ(loaded.StoredNumberA(), -5);
    EXPECT_EQ(loaded.StoredNumberB(), 12);
    EXPECT_EQ(loaded.StoredNumberC(), 7);
    EXPECT_EQ(loaded.StoredDate(), floor<seconds>(date));
    EXPECT_EQ(loaded.Notification(), nullptr);  // not persisted
    // The spare number is not saved either, so it returns to its default of 3 and not to the 9 set
    // above.
    EXPECT_EQ(loaded.SpareNumber(), 3);

    std::vector<std::string> keys;
    // The store lists keys in the order they were first added, so after one save into an empty
    // store this is the order in which Save writes. The user key is among them although it was
    // never set.
    for (const auto& entry : SettingsStore::Instance().Entries()) keys.push_back(entry.Key);
    const std::vector<std::string> saveOrder = {
        UserSettings::kUserNameKey,  UserSettings::kEmailKey,          UserSettings::kUserKeyKey,
        UserSettings::kStoredNumberAKey, UserSettings::kStoredNumberBKey, UserSettings::kUniqueIdKey,
        UserSettings::kStoredNumberCKey, UserSettings::kStoredDateKey,  UserSettings::kAgeKey,
        UserSettings::kGenderKey};
    EXPECT_EQ(keys, saveOrder);
    EXPECT_EQ(SettingsStore::Instance().GetValue(UserSettings::kStoredDateKey), "2024-05-17 18:05:42");
}

TEST_F(UserSettingsTest, UnreadableStoredValuesAreIgnored) {
    auto& store = SettingsStore::Instance();
    // These go in before UserSettings::Instance is first called, because that call loads them.
    store.SetValue(UserSettings::kAgeKey, "forty");
    store.SetValue(UserSettings::kGenderKey, "1");
    store.SetValue(UserSettings::kStoredDateKey, "yesterday");
    auto& settings = UserSettings::Instance();
    EXPECT_EQ(settings.Age(), 0);
    // The age before it does not parse, yet loading goes on to the members after it.
    EXPECT_EQ(settings.Gender(), 1);
    EXPECT_EQ(settings.StoredDate(), DateCulture::MinValue());

    const auto date = local_days{2023y / January / 2} + 3h;
    settings.SetStoredDate(date);
    settings.Load();  // a date that does not parse keeps the one in memory
    EXPECT_EQ(settings.StoredDate(), date);
}

TEST_F(UserSettingsTest, HasEmailNeedsAtLeastOneCharacter) {
    auto& settings = UserSettings::Instance();
    // An empty address is treated like an absent one.
    const struct {
        std::optional<std::string> email;
        bool has;
    } cases[] = {{std::nullopt, false}, {"", false}, {"a", true}};
    for (const auto& c : cases) {
        settings.SetEmail(c.email);
        EXPECT_EQ(settings.HasEmail(), c.has) << c.email.value_or("(none)");
    }
}

TEST(NotificationInfoTest, DefaultsPictureNameAndLinkTest) {
    const core::NotificationInfo empty;
    EXPECT_TRUE(empty.Pending);
    EXPECT_EQ(empty.Url, std::nullopt);
    EXPECT_FALSE(empty.LinkContainsMarker());

    // The type is trimmed and put in lower case before it goes into the picture name: " Warning "
    // gives notification-warning.png. A notification without a link gives false for the link test
    // and does not fail.
    const struct {
        const char* type;
        std::optional<std::string> url;
        const char* image;
        bool opens;
    } cases[] = {
        {"Info", "https://www.Sivarond.example/news", "notification-info.png", true},
        {" Warning ", "https://elsewhere.example/", "notification-warning.png", false},
        {"update", std::nullopt, "notification-update.png", false},
    };
    for (const auto& c : cases) {
        const core::NotificationInfo info("text", c.type, c.url);
        EXPECT_TRUE(info.Pending);
        EXPECT_EQ(info.GetTypeImageName(), c.image);
        EXPECT_EQ(info.LinkContainsMarker(), c.opens) << c.url.value_or("(none)");
    }
}

}  // namespace

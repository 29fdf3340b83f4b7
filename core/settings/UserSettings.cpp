/*
 * Holds the user's values in memory and carries them to and from the settings store as texts.
 * Setters change memory alone: nothing reaches the file before Save, and Load replaces persisted
 * members that were set but not saved. The members are guarded by mutex_, which Save and Load do
 * not hold while they call the store, so readers need not wait for the file.
 */
#include "core/settings/UserSettings.h"

#include "core/settings/SettingsStore.h"
#include "platform/Log.h"

#include <stdexcept>

namespace core {

namespace {

std::mutex instanceMutex;
std::unique_ptr<UserSettings> instance;

// Turns both of GetInt's exceptions into a logged 0, so one bad number costs only itself and not
// the whole load.
int ReadInt(SettingsStore& store, const char* key) {
    try {
        return store.GetInt(key);
    } catch (const std::exception& e) {
        platform::LogLine(std::string("UserSettings: ") + e.what() + "; read as 0");
        return 0;
    }
}

}  // namespace

UserSettings& UserSettings::Instance() {
    std::lock_guard lock(instanceMutex);
    // The constructor calls Load, which asks for the settings store, so this lock is taken before
    // the store's. Code in the store must not call back here.
    if (!instance) instance.reset(new UserSettings());
    return *instance;
}

void UserSettings::ResetForTest() {
    std::lock_guard lock(instanceMutex);
    instance.reset();
}

UserSettings::UserSettings() { Load(); }

void UserSettings::Save() {
    // All ten values are copied under one lock, so they belong to the same moment.
    std::unique_lock lock(mutex_);
    const auto userName = userName_;
    const auto email = email_;
    const auto userKey = userKey_;
    const int a = storedNumberA_, b = storedNumberB_, c = storedNumberC_, age = age_, gender = gender_;
    const auto uniqueId = uniqueId_;
    const auto date = storedDate_;
    // Released before the file is written; a value set from here on waits for the next Save.
    lock.unlock();

    // One rewrite of the file for all ten, in the order they have always had.
    SettingsStore::Instance().SetValues({{kUserNameKey, userName},
                                         {kEmailKey, email},
                                         {kUserKeyKey, userKey},
                                         {kStoredNumberAKey, std::to_string(a)},
                                         {kStoredNumberBKey, std::to_string(b)},
                                         {kUniqueIdKey, uniqueId},
                                         {kStoredNumberCKey, std::to_string(c)},
                                         {kStoredDateKey, DateCulture::FormatGeneral(date)},
                                         {kAgeKey, std::to_string(age)},
                                         {kGenderKey, std::to_string(gender)}});
}

void UserSettings::Load() {
    auto& store = SettingsStore::Instance();
    auto userName = store.GetValue(kUserNameKey);
    auto email = store.GetValue(kEmailKey);
    auto userKey = store.GetValue(kUserKeyKey);
    const int a = ReadInt(store, kStoredNumberAKey);
    const int b = ReadInt(store, kStoredNumberBKey);
    auto uniqueId = store.GetValue(kUniqueIdKey);
    const int c = ReadInt(store, kStoredNumberCKey);
    const int gender = ReadInt(store, kGenderKey);
    const int age = ReadInt(store, kAgeKey);
    const auto dateText = store.GetValue(kStoredDateKey);
    // A missing date and one that does not parse both give none here.
    const auto date = dateText ? DateCulture::Parse(*dateText) : std::nullopt;

    std::lock_guard lock(mutex_);
    userName_ = std::move(userName);
    email_ = std::move(email);
    userKey_ = std::move(userKey);
    storedNumberA_ = a;
    storedNumberB_ = b;
    uniqueId_ = std::move(uniqueId);
    storedNumberC_ = c;
    gender_ = gender;
    age_ = age;
    // Without a readable date the member keeps what it had: the minimum value on the first load,
    // the current date on a later one. The texts above become none instead.
    if (date) storedDate_ = *date;
}

bool UserSettings::HasEmail() const {
    std::lock_guard lock(mutex_);
    return email_ && !email_->empty();
}

bool UserSettings::IsStoredNumberCZero() const {
    std::lock_guard lock(mutex_);
    return storedNumberC_ == 0;
}

// Defines a getter that returns a copy and a setter, each under the lock; Age gives Age() and
// SetAge(int). A type with a comma between angle brackets would split the macro's arguments and
// needs an alias.
#define SIVAROND_MEMBER(Type, Name, field)          \
    Type UserSettings::Name() const {              \
        std::lock_guard lock(mutex_);              \
        return field;                              \
    }                                              \
    void UserSettings::Set##Name(Type value) {     \
        std::lock_guard lock(mutex_);              \
        field = std::move(value);                  \
    }

// For Notification the lock covers the shared pointer only, not the object it points to, which the
// callers share.
SIVAROND_MEMBER(std::optional<std::string>, UserName, userName_)
SIVAROND_MEMBER(std::optional<std::string>, UniqueId, uniqueId_)
SIVAROND_MEMBER(std::optional<std::string>, Email, email_)
SIVAROND_MEMBER(std::optional<std::string>, UserKey, userKey_)
SIVAROND_MEMBER(int, Age, age_)
SIVAROND_MEMBER(int, Gender, gender_)
SIVAROND_MEMBER(int, StoredNumberA, storedNumberA_)
SIVAROND_MEMBER(int, StoredNumberB, storedNumberB_)
SIVAROND_MEMBER(int, StoredNumberC, storedNumberC_)
SIVAROND_MEMBER(LocalDateTime, StoredDate, storedDate_)
SIVAROND_MEMBER(std::shared_ptr<NotificationInfo>, Notification, notification_)
SIVAROND_MEMBER(int, SpareNumber, spareNumber_)

#undef SIVAROND_MEMBER

}  // namespace core

#pragma once

#include "core/settings/NotificationInfo.h"
#include "core/support/DateCulture.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace core {

// The user's profile and the installation record, saved and loaded value by
// value through the settings store. Members may be read from any thread.
class UserSettings {
public:
    static constexpr const char* kUserNameKey = "UserName";
    static constexpr const char* kEmailKey = "Email";
    static constexpr const char* kUserKeyKey = "UserKey";
    static constexpr const char* kStoredNumberAKey = "StoredNumberA";
    static constexpr const char* kStoredNumberBKey = "StoredNumberB";
    static constexpr const char* kUniqueIdKey = "UniqueId";
    static constexpr const char* kStoredNumberCKey = "StoredNumberC";
    static constexpr const char* kStoredDateKey = "StoredDate";
    static constexpr const char* kAgeKey = "Age";
    static constexpr const char* kGenderKey = "Gender";

    static UserSettings& Instance();
    // Test only: the next Instance() loads afresh from the settings store.
    static void ResetForTest();

    // Writes every persisted member to the store; a failed write throws.
    void Save();
    // Reads every persisted member from the store. An integer setting that
    // does not hold an integer reads as 0.
    void Load();

    bool HasEmail() const;
    bool IsStoredNumberCZero() const;

    std::optional<std::string> UserName() const;
    void SetUserName(std::optional<std::string> value);
    std::optional<std::string> UniqueId() const;
    void SetUniqueId(std::optional<std::string> value);
    std::optional<std::string> Email() const;
    void SetEmail(std::optional<std::string> value);
    std::optional<std::string> UserKey() const;
    void SetUserKey(std::optional<std::string> value);
    int Age() const;
    void SetAge(int value);
    int Gender() const;
    void SetGender(int value);
    int StoredNumberA() const;
    void SetStoredNumberA(int value);
    int StoredNumberB() const;
    void SetStoredNumberB(int value);
    int StoredNumberC() const;
    void SetStoredNumberC(int value);
    // Stored in DateCulture's general form, so it comes back to the second.
    LocalDateTime StoredDate() const;
    void SetStoredDate(LocalDateTime value);
    // Not persisted.
    std::shared_ptr<NotificationInfo> Notification() const;
    void SetNotification(std::shared_ptr<NotificationInfo> value);
    int SpareNumber() const;
    void SetSpareNumber(int value);

private:
    UserSettings();

    mutable std::mutex mutex_;
    std::optional<std::string> userName_;
    std::optional<std::string> uniqueId_;
    std::optional<std::string> email_;
    std::optional<std::string> userKey_;
    int age_ = 0;
    int gender_ = 0;
    int storedNumberA_ = 0;
    int storedNumberB_ = 12;
    int storedNumberC_ = 0;
    LocalDateTime storedDate_ = DateCulture::MinValue();
    std::shared_ptr<NotificationInfo> notification_;
    int spareNumber_ = 3;
};

}  // namespace core

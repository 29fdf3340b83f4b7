#pragma once

#include "core/support/DateCulture.h"

#include <cstdint>
#include <optional>
#include <string>

namespace core {

// One report line: who reported which bird, when and where.
struct ReportRecord {
    ReportRecord();
    ReportRecord(std::optional<std::string> birdKey, std::optional<std::string> birdName);
    // `unused` is accepted and dropped, as the callers of this form expect.
    ReportRecord(std::optional<std::string> userId, std::optional<std::string> email,
                 std::optional<std::string> unused, std::optional<std::string> birdKey,
                 std::optional<std::string> birdName);

    std::int32_t Id = 0;
    std::optional<std::string> BirdName;
    std::int32_t Count = 0;
    std::optional<std::string> Email;
    std::optional<std::string> UserId = std::string();
    LocalDateTime Date;  // the moment of construction, local time
    std::optional<std::string> Latitude;
    std::optional<std::string> Longitude;
    std::optional<std::string> Comment;
    std::optional<std::string> BirdKey;
};

}  // namespace core

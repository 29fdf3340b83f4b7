/*
 * Fills report lines in two steps: both constructors with arguments first run the default one,
 * which stamps Date, and then move their arguments over the declared defaults.
 */
#include "core/support/ReportRecord.h"

namespace core {

ReportRecord::ReportRecord() : Date(DateCulture::Now()) {}

ReportRecord::ReportRecord(std::optional<std::string> birdKey, std::optional<std::string> birdName)
    : ReportRecord() {
    BirdKey = std::move(birdKey);
    BirdName = std::move(birdName);
}

ReportRecord::ReportRecord(std::optional<std::string> userId, std::optional<std::string> email,
                           std::optional<std::string> /*unused*/, std::optional<std::string> birdKey,
                           std::optional<std::string> birdName)
    : ReportRecord() {
    // Replaces the empty default text, so passing none leaves UserId as none.
    UserId = std::move(userId);
    Email = std::move(email);
    BirdKey = std::move(birdKey);
    BirdName = std::move(birdName);
}

}  // namespace core

/*
 * Builds a sighting, dated now unless a date is given, and derives from its fields a date text,
 * whether it has a position and whether it resembles another.
 */
#include "core/spottings/Spotting.h"

#include "core/support/DateCulture.h"

#include <cmath>
#include <cstdio>

namespace core {

Spotting::Spotting() : Spotting(OffsetDateTime::Now()) {}

Spotting::Spotting(OffsetDateTime date) : date_(date) {}

Spotting::Spotting(std::optional<std::string> name, std::optional<std::string> description,
                   std::optional<std::string> birdKey, std::optional<std::string> recordingPath)
    : recordingPath_(std::move(recordingPath)),
      birdKey_(std::move(birdKey)),
      description_(std::move(description)),
      name_(std::move(name)),
      date_(OffsetDateTime::Now()) {}

std::string Spotting::DateText() const {
    const auto f = DateCulture::Split(date_.Local());
    char text[48];
    // Seconds are dropped, and sizeof bounds the write: 7:09:30 on 5 March 2024 gives 2024-03-05
    // 07:09.
    std::snprintf(text, sizeof text, kDateTextFormat, f.year, f.month, f.day, f.hour, f.minute);
    return text;
}

std::string Spotting::DateText2() const { return DateText(); }

bool Spotting::HasLocation() const {
    const bool onEarth = std::isfinite(latitude_) && std::isfinite(longitude_) && std::abs(latitude_) <= 90.0 &&
                         std::abs(longitude_) <= 180.0;
    // Both must be zero to count as none, so 0.0, 32.5 on the equator is a location.
    return onEarth && !(latitude_ == 0.0 && longitude_ == 0.0);
}

bool Spotting::Resembles(const Spotting& other) const {
    // Two absent values compare equal as well.
    return description_ == other.description_ || recordingPath_ == other.recordingPath_ ||
           birdKey_ == other.birdKey_;
}

}  // namespace core

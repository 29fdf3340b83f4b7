/*
 * Converts between UTC instants, tick counts and a local time paired with its offset. Now and
 * FromUtcTicks go through FromInstant, which takes the offset from the machine's time zone;
 * ToInstant subtracts it again, and UtcTicks builds on that.
 */
#include "core/support/OffsetDateTime.h"

#include <ctime>

namespace core {

using namespace std::chrono;

namespace {

const sys_days kTickEpoch{year{1} / January / 1};

}  // namespace

OffsetDateTime::OffsetDateTime() : local_(DateCulture::MinValue()) {}

OffsetDateTime::OffsetDateTime(LocalDateTime local, minutes offset) : local_(local), offset_(offset) {}

OffsetDateTime OffsetDateTime::Now() { return FromInstant(time_point_cast<microseconds>(system_clock::now())); }

OffsetDateTime OffsetDateTime::FromInstant(Instant instant) {
    // Not through to_time_t: its nanosecond clock can't reach back to year 1.
    const auto seconds = static_cast<std::time_t>(floor<std::chrono::seconds>(instant).time_since_epoch().count());
    std::tm local{};
    long offsetSeconds = 0;
    // If the conversion fails, the offset stays 0 and the local time equals UTC.
    if (localtime_r(&seconds, &local)) offsetSeconds = local.tm_gmtoff;
    // Seconds of an offset are cut off. The same cut value shifts the time and is stored, so
    // ToInstant still returns the original instant.
    const auto offset = duration_cast<minutes>(std::chrono::seconds(offsetSeconds));
    return OffsetDateTime(LocalDateTime(instant.time_since_epoch() + offset), offset);
}

OffsetDateTime OffsetDateTime::FromUtcTicks(int64_t ticks) {
    // Ten ticks make a microsecond; the cast drops a smaller rest, rounding toward 1970.
    return FromInstant(time_point_cast<microseconds>(kTickEpoch + Ticks(ticks)));
}

OffsetDateTime::Instant OffsetDateTime::ToInstant() const { return Instant(local_.time_since_epoch() - offset_); }

int64_t OffsetDateTime::UtcTicks() const { return duration_cast<Ticks>(ToInstant() - kTickEpoch).count(); }

}  // namespace core

#pragma once

#include "core/support/DateCulture.h"

#include <chrono>
#include <cstdint>

namespace core {

// A moment as the user saw it: the local date and time together with the
// local offset from UTC at that moment.
class OffsetDateTime {
public:
    using Instant = std::chrono::sys_time<std::chrono::microseconds>;
    // Stored dates count 100-ns ticks from 0001-01-01 00:00 UTC.
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

    // 0001-01-01 00:00 at UTC.
    OffsetDateTime();
    OffsetDateTime(LocalDateTime local, std::chrono::minutes offset);

    static OffsetDateTime Now();
    // The moment seen in this machine's time zone.
    static OffsetDateTime FromInstant(Instant instant);
    static OffsetDateTime FromUtcTicks(int64_t ticks);

    LocalDateTime Local() const { return local_; }
    std::chrono::minutes Offset() const { return offset_; }
    Instant ToInstant() const;
    int64_t UtcTicks() const;

    friend bool operator==(const OffsetDateTime&, const OffsetDateTime&) = default;

private:
    LocalDateTime local_;
    std::chrono::minutes offset_{0};
};

}  // namespace core

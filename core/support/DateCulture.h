#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// A local date and time (wall clock, no zone), to the microsecond.
using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;

// The one fixed culture in which the app writes and reads date texts, so a
// stored date reads back the same whatever the machine's locale: ISO 8601
// order with a 24-hour clock. The general form is "yyyy-MM-dd HH:mm:ss".
class DateCulture {
public:
    static LocalDateTime Now();
    static LocalDateTime MinValue();  // 0001-01-01 00:00:00

    static std::string FormatGeneral(LocalDateTime value);

    // Accepts "yyyy-MM-dd", optionally followed by a blank or 'T' and
    // "HH:mm", "HH:mm:ss" or "HH:mm:ss.fff..." (years 1 to 9999), with
    // surrounding blanks. Anything else, or an impossible date, gives none.
    static std::optional<LocalDateTime> Parse(std::string_view text);

    struct Fields {
        int year, month, day, hour, minute, second, microsecond;
    };
    static Fields Split(LocalDateTime value);
};

}  // namespace core

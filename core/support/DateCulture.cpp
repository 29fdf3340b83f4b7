/*
 * Turns calendar numbers into one microsecond count and back, without consulting the machine's
 * locale. Now and Parse gather year, month, day and clock values and hand them to Compose;
 * FormatGeneral goes the other way through Split. Compose checks nothing, so Parse tests its
 * numbers before calling it. Nothing is kept between calls, and the time zone matters only in Now,
 * through localtime_r.
 */
#include "core/support/DateCulture.h"

#include <cstdio>
#include <ctime>

namespace core {

using namespace std::chrono;

namespace {

// Plain calendar arithmetic without range checks: an hour of 25 would run on into the next day, so
// callers must pass valid values.
LocalDateTime Compose(int y, int mo, int d, int h, int mi, int s, int us) {
    return local_days{year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)}} + hours{h} +
           minutes{mi} + seconds{s} + microseconds{us};
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads exactly `count` digits at `pos`.
bool Digits(std::string_view text, std::size_t& pos, std::size_t count, int& out) {
    // pos and out change only on success; a failed read leaves both as they were.
    if (pos + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    out = value;
    return true;
}

// Steps over c; at the end of the text or on another character it returns false and leaves pos
// alone.
bool Expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

LocalDateTime DateCulture::Now() {
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The part of the second that time_t drops. The standard lets to_time_t round up, which makes
    // this negative; it then counts as 0.
    const auto us = duration_cast<microseconds>(now - system_clock::from_time_t(t)).count();
    return Compose(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                   local.tm_sec, static_cast<int>(us < 0 ? 0 : us));
}

LocalDateTime DateCulture::MinValue() { return Compose(1, 1, 1, 0, 0, 0, 0); }

DateCulture::Fields DateCulture::Split(LocalDateTime value) {
    // floor rounds toward the past, so the time of day is not negative even before 1970: one
    // second before 1970-01-01 splits into 1969-12-31 and 23:59:59.
    const auto dayStart = floor<days>(value);
    const year_month_day ymd{dayStart};
    const hh_mm_ss<microseconds> time{value - dayStart};
    // The values fill Fields by position, so their order must follow its declaration.
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(time.hours().count()),
            static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
            static_cast<int>(time.subseconds().count())};
}

std::string DateCulture::FormatGeneral(LocalDateTime value) {
    const Fields f = Split(value);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    return text;
}

std::optional<LocalDateTime> DateCulture::Parse(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);

    // One position moves from left to right. A later part may be absent only if the text ends
    // before it, so "2024-05-06 12:3" fails instead of losing its minutes.
    std::size_t pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, us = 0;
    if (!Digits(text, pos, 4, y) || !Expect(text, pos, '-') || !Digits(text, pos, 2, mo) ||
        !Expect(text, pos, '-') || !Digits(text, pos, 2, d))
        return std::nullopt;
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
        ++pos;
        if (!Digits(text, pos, 2, h) || !Expect(text, pos, ':') || !Digits(text, pos, 2, mi)) return std::nullopt;
        if (pos < text.size()) {
            if (!Expect(text, pos, ':') || !Digits(text, pos, 2, s)) return std::nullopt;
            if (pos < text.size()) {
                if (!Expect(text, pos, '.') || pos == text.size()) return std::nullopt;
                // The weight of the first fraction digit: ".25" gives 2 * 100000 + 5 * 10000 =
                // 250000 microseconds. After the sixth digit the division yields 0.
                int scale = 100000;
                for (; pos < text.size(); ++pos) {
                    const char c = text[pos];
                    if (c < '0' || c > '9') return std::nullopt;
                    us += (c - '0') * scale;  // digits beyond the microsecond are dropped
                    scale /= 10;
                }
            }
        }
    }
    // Digits admits no sign and a fixed width, so year 0 and too large clock values are what is
    // left to refuse. A leap second written as 60 is refused too.
    if (y < 1 || h > 23 || mi > 59 || s > 59) return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Refuses month 13 or a day the month lacks. Without this test Compose would turn 2023-02-29
    // into 1 March.
    if (!ymd.ok()) return std::nullopt;
    return Compose(y, mo, d, h, mi, s, us);
}

}  // namespace core

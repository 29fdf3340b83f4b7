/*
 * Builds the one-line text of a position fix from its numbers and time, with the same result in
 * any locale.
 */
#include "platform/location/Location.h"

#include <charconv>
#include <ctime>

namespace platform::location {

namespace {

// to_chars rather than printf: the decimal point must not follow the locale,
// since readers take the text apart at its full stops.
std::string Fixed(double value, int decimals, bool withSign = false) {
    // A value too long for the buffer, such as 1e100, makes to_chars fail and is written as "nan".
    // With 8 decimals and a sign, 13.405 becomes "+13.40500000", and zero gets a plus too.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text = result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("nan");
    if (withSign && !text.empty() && text.front() != '-') text.insert(text.begin(), '+');
    return text;
}

std::string TimeText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    // Converts to UTC, which the fixed "+0000" below states, into a local struct rather than
    // gmtime's shared one.
    gmtime_r(&seconds, &utc);
    char buffer[64];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return std::string(buffer, length);
}

}  // namespace

std::string Location::Description() const {
    std::string text = "<";
    // Unreported values are printed as they stand, so a default speed reads "-1.00".
    for (const std::string& piece :
         {Fixed(coordinate.latitude, 8, true), std::string(","), Fixed(coordinate.longitude, 8, true),
          std::string("> +/- "), Fixed(horizontalAccuracy, 2), std::string("m (speed "), Fixed(speed, 2),
          std::string(" mps / course "), Fixed(course, 2), std::string(") @ "), TimeText(timestamp)})
        text += piece;
    return text;
}

}  // namespace platform::location

/*
 * Turns a URL format into a path and a table of member names indexed by argument number, then
 * reads a request's query through that table. The constructor fills the table once; the typed
 * readers fetch their string through Text, so a missing member is refused in one place. A bad
 * format throws std::invalid_argument, a bad request a RequestError.
 */
#include "RequestFormat.h"

#include "RequestError.h"
#include "core/support/CompositeFormat.h"

#include <httplib.h>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace recognition_service {

namespace {

std::string Invalid(const std::string& member, const std::string& value, const char* kind) {
    return "query member '" + member + "' is not " + kind + ": '" + value + "'";
}

}  // namespace

RequestFormat::RequestFormat(std::string_view format) {
    const auto mark = format.find('?');
    path_ = std::string(format.substr(0, mark));
    if (path_.empty()) throw std::invalid_argument("request format without a path: " + std::string(format));
    if (mark == std::string_view::npos) return;
    std::string_view query = format.substr(mark + 1);
    // An empty query or a trailing '&' just ends the loop, but an empty pair between two '&' has
    // no value and throws.
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        const auto equals = pair.find('=');
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        int argument = -1;
        // The number must fill the braces: {0:F2} stops at the colon. A number too large for int
        // leaves argument at -1, so the last test refuses it.
        if (value.size() < 3 || value.front() != '{' || value.back() != '}' ||
            std::from_chars(value.data() + 1, value.data() + value.size() - 1, argument).ptr !=
                value.data() + value.size() - 1 ||
            argument < 0)
            throw std::invalid_argument("request format member is not one argument: " + std::string(pair));
        // Places may come in any order: for a={1}&b={0} the table grows to two at once, and slot 0
        // stays empty until b fills it.
        if (members_.size() <= std::size_t(argument)) members_.resize(std::size_t(argument) + 1);
        members_[std::size_t(argument)] = std::string(pair.substr(0, equals));
    }
}

std::string RequestFormat::Text(const httplib::Request& request, int argument) const {
    const std::string& member = Member(argument);
    // A member present without a value passes and gives an empty string, which Number, Integer and
    // Flag then refuse.
    if (!request.has_param(member.c_str()))
        throw RequestError(RequestError::kBadRequest, "missing query member '" + member + "'");
    return request.get_param_value(member.c_str());
}

double RequestFormat::Number(const httplib::Request& request, int argument) const {
    const std::string text = Text(request, argument);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads inf and nan, hence the finite test; comparing the end refuses a tail,
    // as in 12x.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw RequestError(RequestError::kBadRequest, Invalid(Member(argument), text, "a number"));
    return value;
}

int64_t RequestFormat::Integer(const httplib::Request& request, int argument) const {
    const std::string text = Text(request, argument);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw RequestError(RequestError::kBadRequest, Invalid(Member(argument), text, "an integer"));
    return value;
}

bool RequestFormat::Flag(const httplib::Request& request, int argument) const {
    const std::string text = Text(request, argument);
    // Compared with the formatter's own text for a bool, so both sides keep one spelling.
    if (text == core::CompositeFormat::Text(true)) return true;
    if (text == core::CompositeFormat::Text(false)) return false;
    throw RequestError(RequestError::kBadRequest,
                       Invalid(Member(argument), text, "True or False"));
}

}  // namespace recognition_service

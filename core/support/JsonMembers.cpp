/*
 * Looks up members of one JSON object by name and converts them to C++ types. Every reader goes
 * through Find, which treats a missing and a null member alike; a value that a reader can't
 * convert ends in Mismatch, whose exception names the member and its actual type. FloatValue
 * stands apart: it serves writing and needs no object.
 */
#include "core/support/JsonMembers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace core {

namespace {

// [[noreturn]] is what lets Bool and Text end with this call and no return statement.
[[noreturn]] void Mismatch(const char* name, const nlohmann::json& value, const char* expected) {
    throw std::runtime_error(std::string("JSON member '") + name + "' is " + value.type_name() + ", expected " +
                             expected);
}

}  // namespace

// Keeps a reference, not a copy, so the JSON object must outlive this reader; a temporary would
// leave it dangling.
JsonMembers::JsonMembers(const nlohmann::json& object) : object_(object) {
    if (!object.is_object()) throw std::runtime_error(std::string("expected a JSON object, got ") + object.type_name());
}

const nlohmann::json* JsonMembers::Find(const char* name) const {
    auto it = object_.find(name);
    if (it == object_.end() || it->is_null()) return nullptr;
    // Points into the object itself, so it is valid only while that member stays in place.
    return &*it;
}

std::optional<int32_t> JsonMembers::Int(const char* name) const {
    const auto* value = Find(name);
    if (!value) return std::nullopt;
    if (!value->is_number()) Mismatch(name, *value, "an integer");
    // Out of range is an error rather than a silently wrapped value.
    if (value->is_number_integer()) {
        // Unsigned values are tested on their own: 18446744073709551615 read as int64_t would
        // become -1 and pass the range test below.
        if (value->is_number_unsigned()) {
            const auto n = value->get<uint64_t>();
            if (n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) Mismatch(name, *value, "a 32-bit integer");
            return static_cast<int32_t>(n);
        }
        const auto n = value->get<int64_t>();
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            Mismatch(name, *value, "a 32-bit integer");
        return static_cast<int32_t>(n);
    }
    // Fractions are cut toward zero before the range test: 3.9 gives 3, -3.9 gives -3, and
    // 2147483647.5 still fits.
    const double d = std::trunc(value->get<double>());
    // Negating the "inside the range" test also refuses NaN, for which both comparisons are false.
    if (!(d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max()))
        Mismatch(name, *value, "a 32-bit integer");
    return static_cast<int32_t>(d);
}

std::optional<double> JsonMembers::Number(const char* name) const {
    const auto* value = Find(name);
    if (!value) return std::nullopt;
    if (!value->is_number()) Mismatch(name, *value, "a number");
    return value->get<double>();
}

std::optional<float> JsonMembers::Float(const char* name) const {
    const auto number = Number(name);
    if (!number) return std::nullopt;
    // Find can't return null here, since Number has just found the member. The negated test
    // refuses NaN and infinity too.
    if (!(std::fabs(*number) <= std::numeric_limits<float>::max())) Mismatch(name, *Find(name), "a float");
    return static_cast<float>(*number);
}

std::optional<bool> JsonMembers::Bool(const char* name) const {
    const auto* value = Find(name);
    if (!value) return std::nullopt;
    // Only true and false: 1 and "yes" alike are not a flag this reader guesses at.
    if (value->is_boolean()) return value->get<bool>();
    Mismatch(name, *value, "a boolean");
}

std::optional<std::string> JsonMembers::Text(const char* name) const {
    const auto* value = Find(name);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    // Numbers and booleans arrive here, so 12 becomes "12"; objects and arrays go on to Mismatch.
    if (value->is_primitive()) return value->dump();
    Mismatch(name, *value, "a text");
}

std::optional<std::string> JsonMembers::AnyAsText(const char* name) const {
    const auto* value = Find(name);
    if (!value) return std::nullopt;
    // dump() would add quotes and escapes to a string, so strings return before it.
    if (value->is_string()) return value->get<std::string>();
    return value->dump();
}

double JsonMembers::FloatValue(float value) {
    if (!std::isfinite(value)) return value;
    char buffer[32];
    // to_chars picks the fewest digits that read back as the same float. Widened directly, 0.87f
    // would be about 0.8700000048; by way of the text "0.87" it becomes the double nearest to
    // 0.87.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    double result = value;
    std::from_chars(buffer, end, result);
    return result;
}

}  // namespace core

#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace core {

// Reads the members of one JSON object the way a general record reader does:
// a missing or null member gives none (the record member keeps its default),
// numbers convert to the member's type, anything that doesn't convert throws.
class JsonMembers {
public:
    explicit JsonMembers(const nlohmann::json& object);

    std::optional<int32_t> Int(const char* name) const;
    std::optional<double> Number(const char* name) const;
    // A number beyond the float range does not convert (narrowing it is undefined).
    std::optional<float> Float(const char* name) const;
    std::optional<bool> Bool(const char* name) const;
    // Strings as they are; numbers and booleans in their JSON form.
    std::optional<std::string> Text(const char* name) const;
    // Any value: a string as it is, everything else as its JSON text.
    std::optional<std::string> AnyAsText(const char* name) const;

    // A float written with its own shortest digits, so 0.87f goes out as 0.87.
    static double FloatValue(float value);

private:
    const nlohmann::json* Find(const char* name) const;

    const nlohmann::json& object_;
};

}  // namespace core

#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace core {

// One SQLite value as bound to a statement or read from a row: NULL, integer,
// real or text (blobs come back as text bytes).
using SQLiteValue = std::variant<std::monostate, int64_t, double, std::string>;

}  // namespace core

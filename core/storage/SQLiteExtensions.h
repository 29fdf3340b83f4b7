#pragma once

#include "core/storage/SQLiteConnection.h"

#include <variant>

namespace core {

class SQLiteExtensions {
public:
    static constexpr const char* kTableExistsQuery = "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?";

    // Whether the table of record type T is in the database.
    template <class T>
    static bool TableExists(SQLiteConnection& connection) {
        const auto value = connection.ExecuteScalar(kTableExistsQuery, {RecordMapping<T>::Get().Table()});
        return value && !std::holds_alternative<std::monostate>(*value);
    }
};

}  // namespace core

#pragma once

#include "core/storage/SQLiteConnection.h"

#include <algorithm>
#include <cctype>
#include <string>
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

    // The names of the tables in the database, SQLite's own (sqlite_...) left out.
    static std::vector<std::string> TableNames(SQLiteConnection& connection);

    // Whether the record type's table, which must exist, has exactly the
    // columns the mapping makes: the same names and declared types, and the key
    // as its integer primary key. A table of that name made by something else
    // would otherwise load nothing or, worse, wrong values.
    template <class T>
    static bool TableMatches(SQLiteConnection& connection) {
        const auto& mapping = RecordMapping<T>::Get();
        const auto found = ColumnsOf(connection, mapping.Table());
        const auto& columns = mapping.Columns();
        if (found.size() != columns.size()) return false;
        return std::all_of(columns.begin(), columns.end(), [&](const auto& column) {
            return std::any_of(found.begin(), found.end(), [&](const StoredColumn& stored) {
                return stored.name == column.name && SameType(stored.type, column.type) &&
                       stored.primaryKey == (&column == &mapping.KeyColumn());
            });
        });
    }

private:
    struct StoredColumn {
        std::string name;
        std::string type;
        bool primaryKey = false;
    };

    static std::vector<StoredColumn> ColumnsOf(SQLiteConnection& connection, const std::string& table);

    // Declared types compare as SQLite compares keywords, ignoring case.
    static bool SameType(const std::string& a, const std::string& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
            return std::toupper(x) == std::toupper(y);
        });
    }
};

}  // namespace core

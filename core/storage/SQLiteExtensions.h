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

    // Whether the record type's table, which must exist, can hold its records:
    // every column the mapping makes is there, and the key is the table's
    // integer primary key (the row id, which the database assigns). What else
    // the table has does not matter, nor the types its columns were declared
    // with: SQLite keeps any value in any column, and a value that its member
    // cannot take is met when the row is read. Only a further column that
    // must be given a value makes the table unusable: it refuses every insert.
    template <class T>
    static bool TableUsable(SQLiteConnection& connection) {
        const auto& mapping = RecordMapping<T>::Get();
        const auto found = ColumnsOf(connection, mapping.Table());
        const auto& columns = mapping.Columns();
        const auto named = [&](const std::string& name) {
            return std::find_if(found.begin(), found.end(), [&](const StoredColumn& c) { return c.name == name; });
        };
        const auto key = named(mapping.KeyColumn().name);
        if (key == found.end() || key->primaryKey != 1 || !SameType(key->type, "INTEGER")) return false;
        for (const auto& column : columns)
            if (named(column.name) == found.end()) return false;
        return std::none_of(found.begin(), found.end(), [&](const StoredColumn& stored) {
            if (&stored == &*key) return false;
            return stored.primaryKey != 0 || (stored.required && !mapping.Find(stored.name));
        });
    }

private:
    struct StoredColumn {
        std::string name;
        std::string type;
        int64_t primaryKey = 0;  // its place in the primary key, from 1; 0 when not in it
        bool required = false;   // NOT NULL without a default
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

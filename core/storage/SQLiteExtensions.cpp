/*
 * Reads the schema of an open database: the names of its tables and the columns of one table.
 * TableUsable compares those columns with a record's mapping.
 */
#include "core/storage/SQLiteExtensions.h"

namespace core {

namespace {

// In LIKE a bare underscore stands for any character, so without the escape a table named
// "sqlitedata" would be left out as well.
constexpr const char* kTableNamesQuery =
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name";
constexpr const char* kColumnsQuery = "SELECT name, type, pk, \"notnull\", dflt_value FROM pragma_table_info(?)";

}  // namespace

std::vector<std::string> SQLiteExtensions::TableNames(SQLiteConnection& connection) {
    auto statement = connection.Prepare(kTableNamesQuery);
    std::vector<std::string> names;
    while (statement.Step()) {
        const auto name = statement.Column(0);
        if (const auto* text = std::get_if<std::string>(&name)) names.push_back(*text);
    }
    return names;
}

std::vector<SQLiteExtensions::StoredColumn> SQLiteExtensions::ColumnsOf(SQLiteConnection& connection,
                                                                          const std::string& table) {
    auto statement = connection.Prepare(kColumnsQuery);
    statement.Bind(1, table);
    std::vector<StoredColumn> columns;
    // A missing table gives no rows and so an empty list, in which TableUsable finds no key.
    while (statement.Step()) {
        const auto name = statement.Column(0), type = statement.Column(1), key = statement.Column(2),
                   notNull = statement.Column(3), fallback = statement.Column(4);
        const auto* nameText = std::get_if<std::string>(&name);
        const auto* typeText = std::get_if<std::string>(&type);
        const auto* keyNumber = std::get_if<int64_t>(&key);
        const auto* notNullNumber = std::get_if<int64_t>(&notNull);
        // Declared NOT NULL DEFAULT 0, a column has the default text "0" and is not required;
        // without the default it is.
        columns.push_back({nameText ? *nameText : std::string(), typeText ? *typeText : std::string(),
                           keyNumber ? *keyNumber : 0,
                           notNullNumber && *notNullNumber != 0 && std::holds_alternative<std::monostate>(fallback)});
    }
    return columns;
}

}  // namespace core

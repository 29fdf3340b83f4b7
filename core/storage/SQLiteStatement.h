#pragma once

#include "core/storage/SQLiteValue.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace core {

// One prepared statement. Values only ever reach SQL through Bind, never by
// being written into the SQL text.
class SQLiteStatement {
public:
    SQLiteStatement(sqlite3* db, std::string_view sql);  // throws SQLiteError
    ~SQLiteStatement();
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&&) = delete;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    // Parameters count from 1, as in SQLite.
    void Bind(int index, const SQLiteValue& value);
    void BindAll(const std::vector<SQLiteValue>& values);

    // What a column of the current row holds.
    enum class Type {
        Integer = SQLITE_INTEGER,
        Real = SQLITE_FLOAT,
        Text = SQLITE_TEXT,
        Blob = SQLITE_BLOB,
        Null = SQLITE_NULL,
    };

    // A column of the current row as SQLite holds it, read in place: a getter
    // must match Kind, and a text lives until the next Step. One call into
    // SQLite fetches the column, rather than one for each question asked of it
    // (SQLite's column calls each look the column up and check the connection
    // anew). SQLite calls such a value unprotected: only its lock tells it
    // apart, and our connections are opened without that lock, each used by
    // one thread at a time.
    class Value {
    public:
        Type Kind() const { return static_cast<Type>(sqlite3_value_type(value_)); }
        int64_t Integer() const { return sqlite3_value_int64(value_); }
        double Real() const { return sqlite3_value_double(value_); }
        // A text's or a blob's bytes: the blob form hands the stored bytes
        // over as they are (the file is UTF-8).
        std::string_view Text() const {
            const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value_));
            if (!bytes) return {};
            return {bytes, static_cast<std::size_t>(sqlite3_value_bytes(value_))};
        }

    private:
        friend class SQLiteStatement;
        explicit Value(sqlite3_value* value) : value_(value) {}
        sqlite3_value* value_;
    };

    // True while there is a row to read; false when the statement is done.
    bool Step();
    int ColumnCount() const;
    Value At(int index) const { return Value(sqlite3_column_value(statement_, index)); }
    // The same value copied out.
    SQLiteValue Column(int index) const;

private:
    void Check(int code) const;

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace core

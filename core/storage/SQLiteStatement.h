#pragma once

#include "core/storage/SQLiteValue.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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

    // What a column of the current row holds (SQLite's own type codes).
    enum class Type { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 };

    // True while there is a row to read; false when the statement is done.
    bool Step();
    int ColumnCount() const;
    SQLiteValue Column(int index) const;
    // The current row's column read as what it holds, without a copy: the
    // getter must match ColumnType, and the text lives until the next Step.
    Type ColumnType(int index) const;
    int64_t ColumnInteger(int index) const;
    double ColumnReal(int index) const;
    std::string_view ColumnText(int index) const;  // a text's or a blob's bytes

private:
    void Check(int code) const;

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace core

#pragma once

#include "core/storage/SQLiteValue.h"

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

    // True while there is a row to read; false when the statement is done.
    bool Step();
    int ColumnCount() const;
    SQLiteValue Column(int index) const;

private:
    void Check(int code) const;

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace core

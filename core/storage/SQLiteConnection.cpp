#include "core/storage/SQLiteConnection.h"

#include "core/storage/SQLiteError.h"

#include <sqlite3.h>

namespace core {

SQLiteConnection::SQLiteConnection(const std::filesystem::path& path) : path_(path) {
    // One thread at a time uses a connection, so SQLite need not lock it for
    // every call (each value read from a row would take its lock).
    const int code = sqlite3_open_v2(path.c_str(), &db_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        sqlite3_close(db_);
        db_ = nullptr;
        throw SQLiteError(code, message + ": " + path.string());
    }
    sqlite3_extended_result_codes(db_, 0);
    // Off, a double-quoted name of a missing column is an error; on, SQLite
    // would read it as a text literal and hand back the column's name as its value.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

SQLiteConnection::~SQLiteConnection() { sqlite3_close_v2(db_); }

SQLiteStatement SQLiteConnection::Prepare(std::string_view sql) { return SQLiteStatement(db_, sql); }

int SQLiteConnection::Execute(std::string_view sql, const std::vector<SQLiteValue>& parameters) {
    SQLiteStatement statement = Prepare(sql);
    statement.BindAll(parameters);
    while (statement.Step()) {
    }
    return sqlite3_changes(db_);
}

std::optional<SQLiteValue> SQLiteConnection::ExecuteScalar(std::string_view sql,
                                                           const std::vector<SQLiteValue>& parameters) {
    SQLiteStatement statement = Prepare(sql);
    statement.BindAll(parameters);
    if (!statement.Step()) return std::nullopt;
    return statement.Column(0);
}

int64_t SQLiteConnection::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

}  // namespace core

/*
 * Compiles one SQL text, binds values to its parameters and walks the rows it gives. The order is
 * construct, bind, then Step until it returns false, reading columns only after a Step that
 * returned true. A failing result code becomes an SQLiteError with the connection's latest
 * message, which is read before another call on the connection can replace it.
 */
#include "core/storage/SQLiteStatement.h"

#include "core/storage/SQLiteError.h"

#include <sqlite3.h>

#include <utility>

namespace core {

SQLiteStatement::SQLiteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    const int code = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
    if (code != SQLITE_OK) {
        // No destructor runs for an object whose constructor throws, so the statement is released
        // here.
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        throw SQLiteError(code, sqlite3_errmsg(db_));
    }
}

SQLiteStatement::~SQLiteStatement() { sqlite3_finalize(statement_); }

// The source is left with a null statement, which its destructor finalizes to no effect.
SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

void SQLiteStatement::Check(int code) const {
    if (code != SQLITE_OK) throw SQLiteError(code, sqlite3_errmsg(db_));
}

// SQLITE_TRANSIENT makes SQLite copy a text during the call, so the value need not outlive Bind.
void SQLiteStatement::Bind(int index, const SQLiteValue& value) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                Check(sqlite3_bind_null(statement_, index));
            else if constexpr (std::is_same_v<V, int64_t>)
                Check(sqlite3_bind_int64(statement_, index, v));
            else if constexpr (std::is_same_v<V, double>)
                Check(sqlite3_bind_double(statement_, index, v));
            else
                Check(sqlite3_bind_text64(statement_, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
        },
        value);
}

void SQLiteStatement::BindAll(const std::vector<SQLiteValue>& values) {
    // values[0] goes to parameter 1; a parameter that is never bound reads as NULL.
    for (std::size_t i = 0; i < values.size(); ++i) Bind(static_cast<int>(i) + 1, values[i]);
}

bool SQLiteStatement::Step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    throw SQLiteError(code, sqlite3_errmsg(db_));
}

int SQLiteStatement::ColumnCount() const { return sqlite3_column_count(statement_); }

SQLiteValue SQLiteStatement::Column(int index) const {
    const Value value = At(index);
    switch (value.Kind()) {
        case Type::Integer:
            return value.Integer();
        case Type::Real:
            return value.Real();
        case Type::Null:
            return std::monostate{};
        default:
            // Text and Blob both end here, copied because the view lasts only until the next Step.
            return std::string(value.Text());
    }
}

}  // namespace core

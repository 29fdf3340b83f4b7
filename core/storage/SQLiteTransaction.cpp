#include "core/storage/SQLiteTransaction.h"

#include "core/storage/SQLiteConnection.h"

namespace core {

SQLiteTransaction::SQLiteTransaction(SQLiteConnection& connection) : connection_(connection) {
    connection_.Execute("BEGIN IMMEDIATE");
}

SQLiteTransaction::~SQLiteTransaction() {
    if (!open_) return;
    try {
        connection_.Execute("ROLLBACK");
    } catch (...) {
        // SQLite may already have rolled back on its own; there is nothing left to undo.
    }
}

void SQLiteTransaction::Commit() {
    connection_.Execute("COMMIT");
    open_ = false;
}

}  // namespace core

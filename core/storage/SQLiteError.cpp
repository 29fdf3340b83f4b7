/*
 * Puts the code and SQLite's own wording for it ahead of the caller's message.
 */
#include "core/storage/SQLiteError.h"

#include <sqlite3.h>

namespace core {

SQLiteError::SQLiteError(int code, const std::string& message)
    : std::runtime_error("SQLite error " + std::to_string(code) + " (" + sqlite3_errstr(code) + "): " + message),
      code_(code) {}

}  // namespace core

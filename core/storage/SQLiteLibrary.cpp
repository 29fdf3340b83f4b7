/*
 * Stands between the program's SQLite calls and a library opened at run time. The extern "C"
 * functions carry SQLite's own names and signatures, so callers link against them as they would
 * against SQLite. On its first call each one asks Resolve for its namesake in the loaded library
 * and keeps the pointer in a function-local static. A failed look-up is kept as null just the
 * same, and that forwarder then gives its fallback for the rest of the run.
 */
#include "core/storage/SQLiteLibrary.h"

#include "platform/DynamicLibrary.h"

#include <sqlite3.h>

#include <cstdarg>

namespace core {

void* SQLiteLibrary::Function(const char* name) {
    // Built on the first call and kept from then on, because the forwarders hold addresses from
    // this library. Threads that arrive while it is being built wait for it.
    static const platform::DynamicLibrary library(kFileName, "SQLite");
    return library.Function(name);
}

}  // namespace core

namespace {

// Signature is a function type, taken by the macro from the declaration in sqlite3.h. The cast
// checks nothing, so the loaded library has to agree with that header.
template <class Signature>
Signature* Resolve(const char* name) {
    return reinterpret_cast<Signature*>(core::SQLiteLibrary::Function(name));
}

constexpr const char* kMissingText = "SQLite is not available";

}  // namespace

// Each forwarder looks its function up once; without it, it gives what SQLite
// gives for a failure of that call. No database or statement can exist then,
// so the calls on one get what SQLite gives for a null one.
#define SIVAROND_SQLITE_FUNCTION(name) static auto* const real = Resolve<decltype(name)>(#name)

extern "C" {

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_open_v2);
    if (real) return real(filename, db, flags, vfs);
    // A caller may close the handle even after a failed open; null makes that close do nothing.
    if (db) *db = nullptr;
    return SQLITE_CANTOPEN;
}

int sqlite3_close(sqlite3* db) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_close);
    return real ? real(db) : SQLITE_OK;
}

int sqlite3_close_v2(sqlite3* db) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_close_v2);
    return real ? real(db) : SQLITE_OK;
}

int sqlite3_extended_result_codes(sqlite3* db, int onoff) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_extended_result_codes);
    return real ? real(db, onoff) : SQLITE_MISUSE;
}

// Every option but the two below takes an int and an int* for the result (the
// app sets only such on/off options); those two take other arguments.
int sqlite3_db_config(sqlite3* db, int op, ...) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_db_config);
    if (!real) return SQLITE_MISUSE;
    if (op == SQLITE_DBCONFIG_MAINDBNAME || op == SQLITE_DBCONFIG_LOOKASIDE) return SQLITE_ERROR;
    va_list args;
    va_start(args, op);
    // A variable argument list cannot be passed on as it is, so both arguments are taken out in
    // the caller's order and passed again. The caller must supply both, even when the result
    // pointer is null.
    const int value = va_arg(args, int);
    int* const result = va_arg(args, int*);
    va_end(args);
    return real(db, op, value, result);
}

const char* sqlite3_errmsg(sqlite3* db) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_errmsg);
    return real ? real(db) : kMissingText;
}

const char* sqlite3_errstr(int code) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_errstr);
    return real ? real(code) : kMissingText;
}

int sqlite3_changes(sqlite3* db) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_changes);
    return real ? real(db) : 0;
}

sqlite3_int64 sqlite3_last_insert_rowid(sqlite3* db) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_last_insert_rowid);
    return real ? real(db) : 0;
}

int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement, const char** tail) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_prepare_v2);
    if (real) return real(db, sql, bytes, statement, tail);
    // SQLiteStatement's constructor finalizes the statement after a failure, so it must not be
    // left unset.
    if (statement) *statement = nullptr;
    return SQLITE_MISUSE;
}

int sqlite3_finalize(sqlite3_stmt* statement) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_finalize);
    return real ? real(statement) : SQLITE_OK;
}

int sqlite3_step(sqlite3_stmt* statement) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_step);
    // SQLITE_MISUSE is neither SQLITE_ROW nor SQLITE_DONE, so SQLiteStatement::Step throws instead
    // of reporting an empty result.
    return real ? real(statement) : SQLITE_MISUSE;
}

int sqlite3_bind_null(sqlite3_stmt* statement, int index) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_bind_null);
    return real ? real(statement, index) : SQLITE_MISUSE;
}

int sqlite3_bind_int64(sqlite3_stmt* statement, int index, sqlite3_int64 value) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_bind_int64);
    return real ? real(statement, index, value) : SQLITE_MISUSE;
}

int sqlite3_bind_double(sqlite3_stmt* statement, int index, double value) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_bind_double);
    return real ? real(statement, index, value) : SQLITE_MISUSE;
}

// SQLite hands the text to its destructor even when binding fails.
int sqlite3_bind_text64(sqlite3_stmt* statement, int index, const char* text, sqlite3_uint64 bytes,
                        void (*destructor)(void*), unsigned char encoding) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_bind_text64);
    if (real) return real(statement, index, text, bytes, destructor, encoding);
    // SQLITE_STATIC and SQLITE_TRANSIENT are marker values, 0 and -1 cast to a function pointer,
    // and must not be called. A real destructor has to run here or the text would leak.
    if (destructor != SQLITE_STATIC && destructor != SQLITE_TRANSIENT) destructor(const_cast<char*>(text));
    return SQLITE_MISUSE;
}

int sqlite3_column_count(sqlite3_stmt* statement) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_column_count);
    return real ? real(statement) : 0;
}

int sqlite3_column_type(sqlite3_stmt* statement, int column) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_column_type);
    // SQLite's type codes run from 1 to 5, with SQLITE_NULL as 5, so 0 would name no type.
    return real ? real(statement, column) : SQLITE_NULL;
}

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* statement, int column) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_column_int64);
    return real ? real(statement, column) : 0;
}

double sqlite3_column_double(sqlite3_stmt* statement, int column) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_column_double);
    return real ? real(statement, column) : 0.0;
}

const void* sqlite3_column_blob(sqlite3_stmt* statement, int column) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_column_blob);
    return real ? real(statement, column) : nullptr;
}

int sqlite3_column_bytes(sqlite3_stmt* statement, int column) {
    SIVAROND_SQLITE_FUNCTION(sqlite3_column_bytes);
    return real ? real(statement, column) : 0;
}

}  // extern "C"

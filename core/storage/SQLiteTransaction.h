#pragma once

namespace core {

class SQLiteConnection;

// All or nothing: the work between construction and Commit is rolled back
// when the transaction is left without committing (an exception, say).
class SQLiteTransaction {
public:
    explicit SQLiteTransaction(SQLiteConnection& connection);
    ~SQLiteTransaction();
    SQLiteTransaction(const SQLiteTransaction&) = delete;
    SQLiteTransaction& operator=(const SQLiteTransaction&) = delete;

    void Commit();

private:
    SQLiteConnection& connection_;
    bool open_ = true;
};

}  // namespace core

#pragma once

#include <stdexcept>
#include <string>

namespace core {

// A failed SQLite call, with SQLite's result code.
class SQLiteError : public std::runtime_error {
public:
    SQLiteError(int code, const std::string& message);

    int Code() const { return code_; }

private:
    int code_;
};

}  // namespace core

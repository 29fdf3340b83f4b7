/*
 * Shares one text among all threads, with reads and writes locking the same mutex.
 */
#include "core/support/StringHolder.h"

namespace core {

StringHolder& StringHolder::Instance() {
    static StringHolder instance;
    return instance;
}

void StringHolder::ResetForTest() { Instance().SetValue({}); }

std::string StringHolder::Value() const {
    std::lock_guard lock(mutex_);
    // Copied before the lock is released, so a later SetValue can't affect the caller's text.
    return value_;
}

void StringHolder::SetValue(std::string value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
}

}  // namespace core

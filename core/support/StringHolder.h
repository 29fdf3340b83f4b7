#pragma once

#include <mutex>
#include <string>

namespace core {

// A process-wide text, initially empty.
class StringHolder {
public:
    static StringHolder& Instance();
    static void ResetForTest();

    std::string Value() const;
    void SetValue(std::string value);

private:
    StringHolder() = default;

    mutable std::mutex mutex_;
    std::string value_;
};

}  // namespace core

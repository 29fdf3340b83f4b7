#pragma once

#include <memory>
#include <string_view>

namespace platform {

// Culture-aware ordering of texts for the current locale (UTF-8 in). Not
// shared between threads: make one where it is needed.
class TextCollator {
public:
    TextCollator();
    ~TextCollator();
    TextCollator(const TextCollator&) = delete;
    TextCollator& operator=(const TextCollator&) = delete;

    // Negative, zero or positive as a sorts before, with or after b.
    int Compare(std::string_view a, std::string_view b) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform

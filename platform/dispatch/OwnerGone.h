#pragma once

#include <exception>

namespace platform::dispatch {

// Ends work whose owner has been destroyed: a coroutine that was to resume
// for it unwinds instead. An expected end, so nobody logs it.
class OwnerGone : public std::exception {
public:
    const char* what() const noexcept override { return "the owner of this work is gone"; }
};

}  // namespace platform::dispatch

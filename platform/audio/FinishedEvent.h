#pragma once

#include <functional>
#include <mutex>

namespace platform::audio {

// The one finished handler of a recorder or player, safe to set and raise from
// different threads.
template <class Source>
class FinishedEvent {
public:
    using Handler = std::function<void(Source& source, bool successfully)>;

    void Set(Handler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    // Calls a copy: the handler may destroy the source (and this event with it).
    void Raise(Source& source, bool successfully) {
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            handler = handler_;
        }
        if (handler) handler(source, successfully);
    }

private:
    std::mutex mutex_;
    Handler handler_;
};

}  // namespace platform::audio

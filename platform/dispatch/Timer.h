#pragma once

#include "platform/dispatch/Scheduler.h"

#include <chrono>
#include <functional>
#include <memory>

namespace platform::dispatch {

// Repeating timer: every `period` the handler runs on a worker thread (with the
// virtual scheduler: on the thread that advances time); an exception it throws
// is logged. After Stop or Dispose returns, no new tick starts; a tick already
// running finishes, and Dispose waits for it (unless called from that tick).
class Timer {
public:
    Timer(std::chrono::milliseconds period, std::function<void()> handler,
          std::shared_ptr<Scheduler> scheduler = nullptr);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void Start();
    void Stop();
    void Dispose();
    bool Enabled() const;
    std::chrono::milliseconds Period() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform::dispatch

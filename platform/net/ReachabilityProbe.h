#pragma once

#include "platform/dispatch/Timer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform::net {

// The reachability of one target. Watching polls the flags on a timer and
// reports each change on the main thread.
class ReachabilityProbe : public std::enable_shared_from_this<ReachabilityProbe> {
public:
    using ChangeHandler = std::function<void(std::uint32_t flags)>;

    static constexpr std::chrono::milliseconds kPollPeriod{2000};

    virtual ~ReachabilityProbe();

    // None when the flags cannot be read.
    std::optional<std::uint32_t> Flags();

    // Starts watching (once; later calls only replace the handler). The flags
    // seen now are the baseline; a change of readability counts as a change.
    void Watch(ChangeHandler onChange);
    void StopWatching();

protected:
    virtual std::optional<std::uint32_t> ReadFlags() = 0;

private:
    void Poll();

    std::mutex mutex_;
    ChangeHandler onChange_;
    std::optional<std::uint32_t> last_;
    std::unique_ptr<dispatch::Timer> timer_;
};

}  // namespace platform::net

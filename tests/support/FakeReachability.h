#pragma once

#include "platform/net/Reachability.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Reachability double: flags per target as the test sets them (a target not
// set reads as unreadable), and a record of the probes made. Watched probes
// poll on the platform's scheduler like the real ones.
class FakeReachability final : public platform::net::Reachability {
public:
    void SetFlags(const std::string& target, std::optional<std::uint32_t> flags);
    // Targets of the probes made so far, in order.
    std::vector<std::string> ProbedTargets() const;

    std::shared_ptr<platform::net::ReachabilityProbe> ForHostName(const std::string& hostName) override;
    std::shared_ptr<platform::net::ReachabilityProbe> ForAddress(const std::string& address) override;

private:
    struct Table {
        std::mutex mutex;
        std::map<std::string, std::optional<std::uint32_t>> flags;
        std::vector<std::string> probed;
    };
    class Probe;

    std::shared_ptr<platform::net::ReachabilityProbe> Make(const std::string& target);

    std::shared_ptr<Table> table_ = std::make_shared<Table>();
};

}  // namespace testing_support

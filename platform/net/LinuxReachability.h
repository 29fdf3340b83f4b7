#pragma once

#include "platform/net/Reachability.h"

namespace platform::net {

// Reachability from the name resolver and the kernel's routing decision.
class LinuxReachability final : public Reachability {
public:
    std::shared_ptr<ReachabilityProbe> ForHostName(const std::string& hostName) override;
    std::shared_ptr<ReachabilityProbe> ForAddress(const std::string& address) override;
};

}  // namespace platform::net

#pragma once

#include "platform/net/ReachabilityProbe.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::net {

// Whether a host or an address can be reached from here, as a flag word.
class Reachability {
public:
    static constexpr std::uint32_t kReachable = 0x2;
    static constexpr std::uint32_t kConnectionRequired = 0x4;
    static constexpr std::uint32_t kIsLocalAddress = 0x10000;  // one of this machine's own addresses
    static constexpr std::uint32_t kIsDirect = 0x20000;        // on a network attached to this machine
    static constexpr std::uint32_t kIsMobileNetwork = 0x40000;

    static std::shared_ptr<Reachability> CreateDefault();  // the Linux probe
    virtual ~Reachability() = default;

    // Probes are cheap to make; reading flags may block on name resolution.
    virtual std::shared_ptr<ReachabilityProbe> ForHostName(const std::string& hostName) = 0;
    // A numeric IPv4 or IPv6 address; 0.0.0.0 stands for the default route.
    virtual std::shared_ptr<ReachabilityProbe> ForAddress(const std::string& address) = 0;
};

}  // namespace platform::net

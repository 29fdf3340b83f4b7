#pragma once

#include "platform/net/ReachabilityProbe.h"

#include <string>

#include <sys/socket.h>

namespace platform::net {

// Reads flags without sending anything: the target is resolved, and a UDP
// socket connect() asks the kernel for a route to each address.
class LinuxReachabilityProbe final : public ReachabilityProbe {
public:
    enum class Target { HostName, Address };

    // Stand-ins for "anywhere" when probing the default route (documentation
    // ranges: a route to them is a default route, and nothing is sent).
    static constexpr const char* kIPv4Elsewhere = "192.0.2.1";
    static constexpr const char* kIPv6Elsewhere = "2001:db8::1";
    // Interface names of mobile data modems.
    static constexpr const char* kMobileInterfacePrefix = "ww";

    LinuxReachabilityProbe(std::string target, Target kind);

    // Flags of one numeric address; none when no socket can be made.
    static std::optional<std::uint32_t> FlagsOfAddress(const sockaddr_storage& address);

protected:
    std::optional<std::uint32_t> ReadFlags() override;

private:
    std::string target_;
    Target kind_;
};

}  // namespace platform::net

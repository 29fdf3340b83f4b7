#pragma once

#include "core/web/ReachState.h"
#include "platform/Bundle.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace core {

// Reachability of the service host, the default route and the link-local
// network. The three probes are made on first use and kept; a change any of
// them sees raises StateChanged on the main thread.
class NetworkStatusMonitor {
public:
    using Handler = std::function<void()>;
    using HandlerId = std::uint64_t;

    static constexpr const char* kHostNameKey = platform::Bundle::kServiceHostNameKey;
    static constexpr const char* kLinkLocalAddress = "169.254.0.0";
    static constexpr const char* kDefaultRouteAddress = "0.0.0.0";

    NetworkStatusMonitor() = delete;

    // The service host probed by GetRemoteHostState, from the bundle.
    static std::string HostName();

    // Whether host can be reached without first bringing up a connection;
    // blocks while the flags are read.
    static bool CanReachHost(const std::optional<std::string>& host);

    static bool FlagsAllowDirectReach(std::uint32_t flags);
    static bool CheckLinkLocalWifi(std::uint32_t& flags);
    static bool CheckDefaultRoute(std::uint32_t& flags);
    static ReachState GetRemoteHostState();
    static ReachState GetInternetState();
    static ReachState GetLocalWifiState();

    // StateChanged: adding and removing are safe from any thread.
    static HandlerId AddStateChanged(Handler handler);
    static void RemoveStateChanged(HandlerId id);

    // Test only: forgets the probes, the host name and the handlers.
    static void ResetForTest();

private:
    static void RaiseStateChanged();
};

}  // namespace core

/*
 * Reads flag bits from platform probes and maps them to a ReachState for a host, the default route
 * or the local link. The host name, the kept probes and the change handlers live in one
 * process-wide state behind one mutex. A kept probe is made by the first query that needs it and
 * then watched; its reports run RaiseStateChanged, which calls the registered handlers. Until such
 * a query has run, no probe here can report a change.
 */
#include "core/web/NetworkStatusMonitor.h"

#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "platform/net/Reachability.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace core {

namespace {

using platform::net::Reachability;
using platform::net::ReachabilityProbe;

// The mutex guards all the other members. A hostName of none means not read yet, while an empty
// text means the setting was read and gave nothing, so the bundle is not asked again.
struct MonitorState {
    std::mutex mutex;
    std::optional<std::string> hostName;
    std::shared_ptr<ReachabilityProbe> hostProbe;
    std::shared_ptr<ReachabilityProbe> defaultRouteProbe;
    std::shared_ptr<ReachabilityProbe> linkLocalProbe;
    std::map<NetworkStatusMonitor::HandlerId, NetworkStatusMonitor::Handler> handlers;
    // ResetForTest does not set this back, so an id kept from before a reset does not match a
    // newer handler.
    NetworkStatusMonitor::HandlerId nextId = 1;
};

MonitorState& State() {
    static MonitorState state;
    return state;
}

std::shared_ptr<Reachability> ReachabilityService() { return platform::Platform::Instance().Get<Reachability>(); }

// Makes the kept address probe on first use, watching it at once; guarded so
// that two threads cannot both make it.
std::shared_ptr<ReachabilityProbe> AddressProbe(std::shared_ptr<ReachabilityProbe> MonitorState::*slot,
                                                const char* address, void (*onChange)()) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // slot is a pointer to member, which lets this function serve both address probes; the
    // reference makes the assignment below land in the shared state.
    auto& probe = state.*slot;
    if (!probe) {
        probe = ReachabilityService()->ForAddress(address);
        probe->Watch([onChange](std::uint32_t) { onChange(); });
    }
    return probe;
}

// flags receives the raw bits even when the result is false, and GetInternetState depends on that.
// A failed read leaves 0.
bool ReadDirectReach(const std::shared_ptr<ReachabilityProbe>& probe, std::uint32_t& flags) {
    flags = 0;
    const auto read = probe->Flags();
    if (!read) return false;
    flags = *read;
    return NetworkStatusMonitor::FlagsAllowDirectReach(flags);
}

}  // namespace

std::string NetworkStatusMonitor::HostName() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.hostName)
        state.hostName = platform::Platform::Instance().Get<platform::Bundle>()->Text(kHostNameKey).value_or("");
    return *state.hostName;
}

bool NetworkStatusMonitor::CanReachHost(const std::optional<std::string>& host) {
    if (!host || host->empty()) return false;
    // Made for this call alone: it is neither kept nor watched, so asking about a host here causes
    // no later change reports.
    const auto probe = ReachabilityService()->ForHostName(*host);
    const auto flags = probe->Flags();
    return flags && FlagsAllowDirectReach(*flags);
}

bool NetworkStatusMonitor::FlagsAllowDirectReach(std::uint32_t flags) {
    if (!(flags & Reachability::kReachable)) return false;
    // A connection that must first be set up counts as out of reach unless it is mobile:
    // kReachable with kConnectionRequired gives false, and adding kIsMobileNetwork gives true.
    return !(flags & Reachability::kConnectionRequired) || (flags & Reachability::kIsMobileNetwork);
}

bool NetworkStatusMonitor::CheckLinkLocalWifi(std::uint32_t& flags) {
    return ReadDirectReach(AddressProbe(&MonitorState::linkLocalProbe, kLinkLocalAddress, &RaiseStateChanged), flags);
}

bool NetworkStatusMonitor::CheckDefaultRoute(std::uint32_t& flags) {
    return ReadDirectReach(AddressProbe(&MonitorState::defaultRouteProbe, kDefaultRouteAddress, &RaiseStateChanged),
                           flags);
}

ReachState NetworkStatusMonitor::GetRemoteHostState() {
    // Fetched before the lock below, because HostName locks the same mutex and std::mutex can't be
    // locked twice by one thread.
    const std::string host = HostName();
    auto& state = State();
    std::shared_ptr<ReachabilityProbe> probe;
    std::optional<std::uint32_t> flags;
    bool made = false;
    {
        std::lock_guard lock(state.mutex);
        if (!state.hostProbe) {
            state.hostProbe = ReachabilityService()->ForHostName(host);
            // Only the caller that made the probe watches it, so it is watched once even though
            // that happens outside the lock.
            made = true;
        }
        // This copy keeps the probe alive if ResetForTest drops the shared one in the meantime.
        probe = state.hostProbe;
    }
    flags = probe->Flags();
    // The first reading comes before the probe is watched.
    if (made) probe->Watch([](std::uint32_t) { RaiseStateChanged(); });

    if (!flags || !FlagsAllowDirectReach(*flags)) return ReachState::Unreachable;
    if (*flags & Reachability::kIsMobileNetwork) return ReachState::ViaCarrier;
    return ReachState::ViaWiFi;
}

ReachState NetworkStatusMonitor::GetInternetState() {
    std::uint32_t flags = 0;
    const bool ok = CheckDefaultRoute(flags);
    // A direct flag on the default route counts as no internet, whereas GetLocalWifiState requires
    // that same flag.
    if (ok && (flags & Reachability::kIsDirect)) return ReachState::Unreachable;
    // From here the bits count even when ok is false: kReachable with kConnectionRequired still
    // gives ViaWiFi. The test for 0 covers a failed read.
    if (flags & Reachability::kIsMobileNetwork) return ReachState::ViaCarrier;
    if (flags == 0) return ReachState::Unreachable;
    return ReachState::ViaWiFi;
}

ReachState NetworkStatusMonitor::GetLocalWifiState() {
    std::uint32_t flags = 0;
    if (CheckLinkLocalWifi(flags) && (flags & Reachability::kIsDirect)) return ReachState::ViaWiFi;
    return ReachState::Unreachable;
}

NetworkStatusMonitor::HandlerId NetworkStatusMonitor::AddStateChanged(Handler handler) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    const auto id = state.nextId++;
    state.handlers.emplace(id, std::move(handler));
    return id;
}

void NetworkStatusMonitor::RemoveStateChanged(HandlerId id) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // An unknown id is ignored. A RaiseStateChanged already under way works on its own copies and
    // may still call the handler after this returns.
    state.handlers.erase(id);
}

void NetworkStatusMonitor::RaiseStateChanged() {
    std::vector<Handler> handlers;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        // Copied because the map may change once the lock is released. Ids grow, so the handlers
        // run in the order they were added.
        for (const auto& [id, handler] : state.handlers) handlers.push_back(handler);
    }
    // Called outside the lock so that a handler may add or remove handlers.
    for (const auto& handler : handlers) handler();
}

void NetworkStatusMonitor::ResetForTest() {
    std::shared_ptr<ReachabilityProbe> probes[3];
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        // Moved out here and stopped after the lock is released, so a change report still running
        // can take the mutex while StopWatching is at work.
        probes[0] = std::move(state.hostProbe);
        probes[1] = std::move(state.defaultRouteProbe);
        probes[2] = std::move(state.linkLocalProbe);
        state.hostName.reset();
        state.handlers.clear();
    }
    for (auto& probe : probes) {
        if (probe) probe->StopWatching();
    }
}

}  // namespace core

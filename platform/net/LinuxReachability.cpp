/*
 * Supplies the default Reachability, whose two factory methods differ only in the target kind
 * given to the probe. Making a probe resolves and parses nothing; that waits until its flags are
 * read.
 */
#include "platform/net/LinuxReachability.h"

#include "platform/net/LinuxReachabilityProbe.h"

namespace platform::net {

std::shared_ptr<Reachability> Reachability::CreateDefault() { return std::make_shared<LinuxReachability>(); }

std::shared_ptr<ReachabilityProbe> LinuxReachability::ForHostName(const std::string& hostName) {
    return std::make_shared<LinuxReachabilityProbe>(hostName, LinuxReachabilityProbe::Target::HostName);
}

std::shared_ptr<ReachabilityProbe> LinuxReachability::ForAddress(const std::string& address) {
    return std::make_shared<LinuxReachabilityProbe>(address, LinuxReachabilityProbe::Target::Address);
}

}  // namespace platform::net

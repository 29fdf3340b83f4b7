/*
 * Turns a host name or a numeric address into Reachability flags by asking the kernel which route
 * it would take. ReadFlags parses or resolves the target and passes each address to
 * FlagsOfAddress, which connects a UDP socket and reads back the source address the kernel chose.
 * InterfaceFlags then finds the interface owning that source. Throughout, no value means the flags
 * could not be read, while 0 means they were read and the target is not reachable.
 */
#include "platform/net/LinuxReachabilityProbe.h"

#include "platform/net/Reachability.h"

#include <cstring>
#include <string_view>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace platform::net {

namespace {

socklen_t LengthOf(const sockaddr_storage& address) {
    return address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// The storage starts zeroed, so port and scope stay 0. inet_pton takes only complete numeric
// forms: "10.1" or a host name gives no value.
std::optional<sockaddr_storage> ParseNumeric(const std::string& text) {
    sockaddr_storage address{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
    } else if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
    } else {
        return std::nullopt;
    }
    return address;
}

// Compares the address bytes only (ports and scope ignored); with a mask, the
// masked bytes.
bool SameAddress(const sockaddr* a, const sockaddr* b, const sockaddr* mask = nullptr) {
    // getifaddrs may list an interface without an address, so a null pointer counts as no match.
    if (!a || !b || a->sa_family != b->sa_family) return false;
    const unsigned char* x = nullptr;
    const unsigned char* y = nullptr;
    const unsigned char* m = nullptr;
    std::size_t size = 0;
    if (a->sa_family == AF_INET) {
        x = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr);
        y = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(b)->sin_addr);
        if (mask) m = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(mask)->sin_addr);
        size = 4;
    } else if (a->sa_family == AF_INET6) {
        x = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr.s6_addr;
        y = reinterpret_cast<const sockaddr_in6*>(b)->sin6_addr.s6_addr;
        if (mask) m = reinterpret_cast<const sockaddr_in6*>(mask)->sin6_addr.s6_addr;
        size = 16;
    } else {
        return false;
    }
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char bits = m ? m[i] : 0xff;
        if ((x[i] & bits) != (y[i] & bits)) return false;
    }
    return true;
}

bool IsUnspecified(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr == htonl(INADDR_ANY);
    return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
}

bool IsLoopback(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr) >> 24) == 127;
    return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
}

bool IsLinkLocal(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr) >> 16) == 0xA9FE;  // 169.254/16
    return IN6_IS_ADDR_LINKLOCAL(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
}

// The interface that owns `source`: whether `destination` lies on its network,
// and whether it is a mobile data link.
std::uint32_t InterfaceFlags(const sockaddr_storage& source, const sockaddr_storage& destination) {
    ifaddrs* list = nullptr;
    // Without the interface list neither flag is known; the caller still keeps its kReachable.
    if (getifaddrs(&list) != 0) return 0;
    std::uint32_t flags = 0;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!SameAddress(entry->ifa_addr, reinterpret_cast<const sockaddr*>(&source))) continue;
        // The entry's own netmask decides: a destination inside the same subnet needs no gateway.
        if (entry->ifa_netmask && SameAddress(entry->ifa_addr, reinterpret_cast<const sockaddr*>(&destination),
                                              entry->ifa_netmask))
            flags |= Reachability::kIsDirect;
        if (entry->ifa_name && std::string_view(entry->ifa_name).starts_with(LinuxReachabilityProbe::kMobileInterfacePrefix))
            flags |= Reachability::kIsMobileNetwork;
        // The first interface holding the source address decides; flags of several interfaces are
        // never mixed.
        break;
    }
    freeifaddrs(list);
    return flags;
}

}  // namespace

LinuxReachabilityProbe::LinuxReachabilityProbe(std::string target, Target kind)
    : target_(std::move(target)), kind_(kind) {}

std::optional<std::uint32_t> LinuxReachabilityProbe::FlagsOfAddress(const sockaddr_storage& address) {
    // The unspecified address stands for the default route, so an outside address of the same
    // family is probed instead. The recursion goes one level deep, as neither substitute is
    // unspecified. The mask drops the local and direct bits, which would describe the substitute:
    // 0x60002 becomes 0x40002.
    if (IsUnspecified(address)) {
        auto elsewhere = ParseNumeric(address.ss_family == AF_INET ? kIPv4Elsewhere : kIPv6Elsewhere);
        auto flags = FlagsOfAddress(*elsewhere);
        if (flags) *flags &= Reachability::kReachable | Reachability::kIsMobileNetwork;
        return flags;
    }

    const int fd = socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // No socket, for instance for a family the kernel lacks, means unreadable rather than
    // unreachable.
    if (fd < 0) return std::nullopt;
    sockaddr_storage destination = address;
    // connect() needs a port; nothing is sent to it.
    if (destination.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(destination).sin_port = htons(9);
    else
        reinterpret_cast<sockaddr_in6&>(destination).sin6_port = htons(9);

    std::uint32_t flags = 0;
    sockaddr_storage source{};
    socklen_t sourceLength = sizeof source;
    // On a UDP socket connect() only fixes the peer and selects a route, so it fails when there is
    // none, and flags stay 0. After success getsockname() gives the source address picked for that
    // route.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&destination), LengthOf(destination)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&source), &sourceLength) == 0) {
        flags = Reachability::kReachable;
        // The kernel reaches one of the machine's own addresses from that same address, so source
        // equal to target marks it as local; the result is 0x30002. A link-local target is direct
        // by definition, so only the mobile bit is taken from the interface.
        if (IsLoopback(address) || SameAddress(reinterpret_cast<const sockaddr*>(&source),
                                               reinterpret_cast<const sockaddr*>(&address)))
            flags |= Reachability::kIsLocalAddress | Reachability::kIsDirect;
        else if (IsLinkLocal(address))
            flags |= Reachability::kIsDirect | (InterfaceFlags(source, address) & Reachability::kIsMobileNetwork);
        else
            flags |= InterfaceFlags(source, address);
    }
    close(fd);
    return flags;
}

std::optional<std::uint32_t> LinuxReachabilityProbe::ReadFlags() {
    if (kind_ == Target::Address) {
        const auto address = ParseNumeric(target_);
        if (!address) return std::nullopt;
        return FlagsOfAddress(*address);
    }

    // An empty name is answered without the resolver, as readable but not reachable.
    if (target_.empty()) return 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps the resolver from listing each address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* results = nullptr;
    // A name that does not resolve is readable: it is simply not reachable.
    if (getaddrinfo(target_.c_str(), nullptr, &hints, &results) != 0) return 0;
    // The first reachable address wins and ends the search. Otherwise the first readable result
    // stands: 0 then 0x2 gives 0x2, and 0 then unreadable gives 0. If no address could be read,
    // there is no value.
    std::optional<std::uint32_t> answer;
    for (const addrinfo* entry = results; entry; entry = entry->ai_next) {
        // Bounds the copy below to the size of the local storage.
        if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
        sockaddr_storage address{};
        std::memcpy(&address, entry->ai_addr, entry->ai_addrlen);
        const auto flags = FlagsOfAddress(address);
        if (flags && (*flags & Reachability::kReachable)) {
            answer = flags;
            break;
        }
        if (flags && !answer) answer = flags;
    }
    freeaddrinfo(results);
    return answer;
}

}  // namespace platform::net

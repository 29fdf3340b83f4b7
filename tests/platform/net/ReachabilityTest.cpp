#include "platform/net/LinuxReachability.h"

#include <gtest/gtest.h>

namespace {

using platform::net::LinuxReachability;
using platform::net::Reachability;

constexpr std::uint32_t kLocal = Reachability::kReachable | Reachability::kIsLocalAddress | Reachability::kIsDirect;

TEST(LinuxReachabilityTest, ThisMachineIsReachableDirectly) {
    LinuxReachability reachability;
    EXPECT_EQ(reachability.ForAddress("127.0.0.1")->Flags(), kLocal);
    // A numeric name: "localhost" needs /etc/hosts, which a bare build machine may lack.
    EXPECT_EQ(reachability.ForHostName("127.0.0.1")->Flags(), kLocal);
}

TEST(LinuxReachabilityTest, SpecialAndInvalidTargets) {
    LinuxReachability reachability;
    EXPECT_EQ(reachability.ForAddress("not an address")->Flags(), std::nullopt);
    EXPECT_EQ(reachability.ForAddress("localhost")->Flags(), std::nullopt);  // names go through ForHostName
    EXPECT_EQ(reachability.ForHostName("")->Flags(), 0u);

    // The default route is never "direct", whatever network this machine has.
    const auto route = reachability.ForAddress("0.0.0.0")->Flags();
    ASSERT_TRUE(route.has_value());
    EXPECT_EQ(*route & (Reachability::kIsDirect | Reachability::kIsLocalAddress), 0u);
    // A link-local address is on the link whenever there is a route to it.
    const auto linkLocal = reachability.ForAddress("169.254.0.0")->Flags();
    ASSERT_TRUE(linkLocal.has_value());
    if (*linkLocal & Reachability::kReachable) {
        EXPECT_TRUE(*linkLocal & Reachability::kIsDirect);
    }
}

}  // namespace

/*
 * Checks how reachability flags become network states and how a later change reaches subscribers.
 * A fake reachability service supplies the flags per target, and a virtual scheduler drives the
 * polling, so time passes only through Advance. The monitor is used through static calls and keeps
 * its probes between them, which is why the fixture resets it around each test. Change handlers
 * run on the main thread, so a test has to advance the clock first and then run the pending main
 * thread work.
 */
#include "core/web/NetworkStatusMonitor.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "platform/net/Reachability.h"

#include "tests/support/FakeReachability.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using core::NetworkStatusMonitor;
using core::ReachState;
using platform::dispatch::MainThread;
using platform::net::Reachability;
using platform::net::ReachabilityProbe;
using testing_support::FakeReachability;

constexpr std::uint32_t R = Reachability::kReachable;
constexpr std::uint32_t C = Reachability::kConnectionRequired;
constexpr std::uint32_t D = Reachability::kIsDirect;
constexpr std::uint32_t W = Reachability::kIsMobileNetwork;
constexpr const char* kHost = "service.example.org";

class NetworkStatusMonitorTest : public ::testing::Test {
protected:
    // The monitor is reset before the new services go in, so that no probe kept from an earlier
    // test answers with that test's flags. The bundle supplies the service host that
    // GetRemoteHostState asks about.
    void SetUp() override {
        NetworkStatusMonitor::ResetForTest();
        auto& services = platform::Platform::Instance();
        services.Install<platform::dispatch::Scheduler>(scheduler);
        services.Install<Reachability>(reachability);
        services.Install(std::make_shared<platform::Bundle>(nlohmann::json{{NetworkStatusMonitor::kHostNameKey, kHost}}));
    }
    void TearDown() override {
        // Reset ahead of the platform, so the kept probes go before the services they were made
        // with.
        NetworkStatusMonitor::ResetForTest();
        platform::Platform::Instance().Reset();
    }

    std::shared_ptr<platform::dispatch::VirtualScheduler> scheduler =
        std::make_shared<platform::dispatch::VirtualScheduler>();
    std::shared_ptr<FakeReachability> reachability = std::make_shared<FakeReachability>();
};

// A required connection rules out direct reach, as in R | C, unless the mobile flag is set too, as
// in R | C | W. The mobile flag alone is not enough: W without R stays false.
TEST(NetworkStatusFlagsTest, DirectReachNeedsReachableAndNoConnectionUnlessMobile) {
    const struct {
        std::uint32_t flags;
        bool direct;
    } cases[] = {
        {R, true}, {R | C, false}, {R | C | W, true}, {C, false}, {0, false}, {R | W, true}, {R | D, true}, {W, false},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkStatusMonitor::FlagsAllowDirectReach(c.flags), c.direct) << c.flags;
}

// The same flags mean different things per target. R | D is Wi-Fi for the link-local network and
// the host, but unreachable for the default route. R | C still counts as Wi-Fi for the default
// route, while the host becomes unreachable. Flags that can't be read give the same result as 0.
TEST_F(NetworkStatusMonitorTest, StateProbesReadTheirTargetsFlags) {
    const std::optional<std::uint32_t> unreadable;
    const struct {
        std::optional<std::uint32_t> flags;
        ReachState internet;  // default route
        ReachState wifi;      // link-local network
        ReachState host;      // service host
    } cases[] = {
        {R | D, ReachState::Unreachable, ReachState::ViaWiFi, ReachState::ViaWiFi},
        {R | W, ReachState::ViaCarrier, ReachState::Unreachable, ReachState::ViaCarrier},
        {R, ReachState::ViaWiFi, ReachState::Unreachable, ReachState::ViaWiFi},
        {R | C, ReachState::ViaWiFi, ReachState::Unreachable, ReachState::Unreachable},
        {R | C | W, ReachState::ViaCarrier, ReachState::Unreachable, ReachState::ViaCarrier},
        {C | W, ReachState::ViaCarrier, ReachState::Unreachable, ReachState::Unreachable},
        {0, ReachState::Unreachable, ReachState::Unreachable, ReachState::Unreachable},
        {unreadable, ReachState::Unreachable, ReachState::Unreachable, ReachState::Unreachable},
    };
    for (const auto& c : cases) {
        // The probes made in the first round serve the later ones, so new flags must show through
        // an existing probe. Eight rounds of three questions therefore leave three probed targets,
        // in the order asked.
        reachability->SetFlags(NetworkStatusMonitor::kDefaultRouteAddress, c.flags);
        reachability->SetFlags(NetworkStatusMonitor::kLinkLocalAddress, c.flags);
        reachability->SetFlags(kHost, c.flags);
        const auto shown = c.flags ? std::to_string(*c.flags) : "unreadable";
        EXPECT_EQ(NetworkStatusMonitor::GetInternetState(), c.internet) << shown;
        EXPECT_EQ(NetworkStatusMonitor::GetLocalWifiState(), c.wifi) << shown;
        EXPECT_EQ(NetworkStatusMonitor::GetRemoteHostState(), c.host) << shown;
    }
    // Each probe is made once and kept.
    EXPECT_EQ(reachability->ProbedTargets(),
              (std::vector<std::string>{NetworkStatusMonitor::kDefaultRouteAddress,
                                        NetworkStatusMonitor::kLinkLocalAddress, kHost}));
}

TEST_F(NetworkStatusMonitorTest, CheckHandsOutTheFlagsItRead) {
    reachability->SetFlags(NetworkStatusMonitor::kDefaultRouteAddress, R | C);
    // 99 is a marker: it shows that the call overwrites the variable even when it returns false.
    // Unreadable flags must come out as 0, not as the old value.
    std::uint32_t flags = 99;
    EXPECT_FALSE(NetworkStatusMonitor::CheckDefaultRoute(flags));
    EXPECT_EQ(flags, R | C);

    reachability->SetFlags(NetworkStatusMonitor::kLinkLocalAddress, std::nullopt);
    flags = 99;
    EXPECT_FALSE(NetworkStatusMonitor::CheckLinkLocalWifi(flags));
    EXPECT_EQ(flags, 0u);
}

TEST_F(NetworkStatusMonitorTest, CanReachHostAsksAboutThatHostOnly) {
    // Neither a missing nor an empty host name may create a probe, hence the check that no target
    // was asked.
    EXPECT_FALSE(NetworkStatusMonitor::CanReachHost(std::nullopt));
    EXPECT_FALSE(NetworkStatusMonitor::CanReachHost(std::string()));
    EXPECT_TRUE(reachability->ProbedTargets().empty());

    reachability->SetFlags("up.example.org", R);
    reachability->SetFlags("dial.example.org", R | C);
    EXPECT_TRUE(NetworkStatusMonitor::CanReachHost(std::string("up.example.org")));
    EXPECT_FALSE(NetworkStatusMonitor::CanReachHost(std::string("dial.example.org")));
    EXPECT_FALSE(NetworkStatusMonitor::CanReachHost(std::string("unknown.example.org")));
}

TEST_F(NetworkStatusMonitorTest, AChangeSeenByAKeptProbeRaisesStateChangedOnTheMainThread) {
    reachability->SetFlags(kHost, R);
    reachability->SetFlags(NetworkStatusMonitor::kDefaultRouteAddress, R);
    int raised = 0;
    int raisedElsewhere = 0;
    int removedRaised = 0;
    NetworkStatusMonitor::AddStateChanged([&] {
        ++raised;
        if (!MainThread::IsMainThread()) ++raisedElsewhere;
    });
    const auto removed = NetworkStatusMonitor::AddStateChanged([&] { ++removedRaised; });
    // Removal must also work from another thread. The join completes it before any change can be
    // raised.
    std::thread([removed] { NetworkStatusMonitor::RemoveStateChanged(removed); }).join();
    // Asking for the states creates the two kept probes that are polled below. Without these calls
    // no change would be noticed.
    ASSERT_EQ(NetworkStatusMonitor::GetRemoteHostState(), ReachState::ViaWiFi);
    ASSERT_EQ(NetworkStatusMonitor::GetInternetState(), ReachState::ViaWiFi);

    scheduler->Advance(ReachabilityProbe::kPollPeriod * 3);
    MainThread::RunPending();
    EXPECT_EQ(raised, 0);  // nothing changed

    // The host change is picked up within one period and the default route change in the next. The
    // two further periods see the same flags again and must add nothing, so the count ends at 2.
    reachability->SetFlags(kHost, 0);
    scheduler->Advance(ReachabilityProbe::kPollPeriod);
    reachability->SetFlags(NetworkStatusMonitor::kDefaultRouteAddress, R | W);
    scheduler->Advance(ReachabilityProbe::kPollPeriod * 3);
    // Handlers are counted only after this call, which runs them here on the main thread.
    MainThread::RunPending();
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(raisedElsewhere, 0);
    EXPECT_EQ(removedRaised, 0);
}

}  // namespace

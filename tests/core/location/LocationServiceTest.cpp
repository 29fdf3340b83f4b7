/*
 * Tests how LocationService turns fixes into the app's position, using a fake manager that the
 * tests feed by hand. A service takes its manager from the installed provider when it is
 * constructed, so device and provider must be in place first. The last fix of an event becomes
 * LastFix; if its accuracy, cut to whole metres, is at most 100, it also becomes
 * AppStatics::Position and updates stop until StartUpdating. These values are process-wide, so the
 * fixture clears them before and after a test.
 */
#include "core/location/LocationService.h"
#include "core/support/AppStatics.h"

#include "platform/Device.h"
#include "platform/Platform.h"
#include "tests/support/FakeLocationProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <stdexcept>
#include <thread>

namespace {

using core::AppStatics;
using core::LocationService;
using platform::location::Coordinate;
using platform::location::Location;
using testing_support::FakeLocationManager;
using testing_support::FakeLocationProvider;
using Status = platform::location::LocationManager::AuthorizationStatus;

// Reports a system version chosen by the test, since the service decides by it whether to ask for
// permission.
class VersionedDevice : public platform::Device {
public:
    explicit VersionedDevice(std::string version) : version_(std::move(version)) {}
    std::string SystemVersion() override { return version_; }

private:
    std::string version_;
};

// Calls through a function pointer take no default arguments, so latitude, longitude and accuracy
// are spelled out each time.
constexpr auto Fix = &FakeLocationManager::Fix;

class LocationServiceTest : public testing::Test {
protected:
    // The reset comes first because it also clears Platform and would remove what is installed
    // after it. Version 8.0 is one for which the service asks for permission.
    void SetUp() override {
        Reset();
        UseDevice("8.0");
        platform::Platform::Instance().Install<platform::location::LocationProvider>(provider);
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        platform::Platform::Instance().Reset();
        AppStatics::ResetForTest();
        LocationService::ResetForTest();
    }
    static void UseDevice(std::string version) {
        platform::Platform::Instance().Install<platform::Device>(std::make_shared<VersionedDevice>(version));
    }
    // The manager of the service built last. One must exist before this is called, as back() on an
    // empty list is undefined. Tests with two services pick a manager by index instead.
    FakeLocationManager& Manager() { return *provider->Managers().back(); }

    std::shared_ptr<FakeLocationProvider> provider = std::make_shared<FakeLocationProvider>();
};

// The fraction is cut off, not rounded: 65.99 gives 65 and 0.50 gives 0. So 100.99 counts as 100
// and still meets the limit of 100 used further down.
TEST(LocationServiceParseTest, ReadsTheWholeMetresOfTheAccuracy) {
    const struct {
        const char* description;
        std::int32_t metres;
    } cases[] = {
        {"<+52.52000000,+13.40500000> +/- 65.00m (speed 1.20 mps / course 90.00) @ 2024-05-01 10:59:44 +0000", 65},
        {"<-33.86880000,-151.20930000> +/- 65.99m (speed -1.00 mps / course -1.00) @ now", 65},
        {"<+1,+2> +/- 100.00m (speed 0.00 mps / course 0.00) @ t", 100},
        {"<+1,+2> +/- 100.99m (speed 0.00 mps / course 0.00) @ t", 100},
        {"<+1,+2> +/- 101.00m (speed 0.00 mps / course 0.00) @ t", 101},
        {"<+1,+2> +/- 0.50m (speed 0.00 mps / course 0.00) @ t", 0},
        {"<+1,+2> +/- 7m (speed 0.00 mps / course 0.00) @ t", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(LocationService::ParseAccuracy(c.description), c.metres) << c.description;
}

TEST(LocationServiceParseTest, TextsOfAnotherFormAreRejected) {
    const char* cases[] = {
        "",
        "no separators at all",
        "<+1,+2> +/- m (speed 0.00 mps / course 0.00) @ t",          // no number
        "<+1,+2> +/- -1.00m (speed -1.00 mps / course -1.00) @ t",   // an invalid fix's negative accuracy
        "<+1,+2> +/- nanm (speed -1.00 mps / course -1.00) @ t",
        "<+1,+2> +/- 99999999999.00m (speed 0.00 mps / course 0.00) @ t",  // beyond 32 bits
        "<+1,+2> +/ 65.00m",                                       // no minus sign
        "<+1,+2> +/- 6 5.00m (speed 0.00 mps / course 0.00) @ t",
    };
    // A number too large for 32 bits must raise the same exception type as a missing one, so a
    // caller has a single failure to handle.
    for (const char* c : cases) EXPECT_THROW(LocationService::ParseAccuracy(c), std::invalid_argument) << c;
}

TEST_F(LocationServiceTest, ConstructionAsksAndStartsWhenServicesAreOn) {
    const struct {
        const char* version;
        int authorizationRequests;
    } cases[] = {{"8.0", 1}, {"10.3.1", 1}, {"7.1", 0}, {"5.1", 0}, {"", 0}};
    // Versions have to be compared as numbers: as text "10.3.1" would sort before "8.0", yet it
    // must ask for permission too. An empty version counts as an old one.
    for (const auto& c : cases) {
        UseDevice(c.version);
        LocationService service;
        EXPECT_EQ(service.LocationManager().get(), provider->Managers().back().get());
        EXPECT_EQ(Manager().AuthorizationRequests(), c.authorizationRequests) << c.version;
        EXPECT_EQ(Manager().DesiredAccuracy(), 10.0);
        EXPECT_TRUE(Manager().IsUpdating());
        // Whichever event the version picks, a good fix is taken.
        Manager().Feed({Fix(10, 20, 5)});
        EXPECT_EQ(AppStatics::Position(), (Coordinate{10, 20})) << c.version;
        // Cleared so that the position set under one version cannot satisfy the check for the
        // next.
        AppStatics::ResetForTest();
    }
}

TEST_F(LocationServiceTest, OnlyFixesOfHundredMetresOrBetterBecomeThePosition) {
    const struct {
        double accuracy;
        bool accepted;
    } cases[] = {{5.0, true}, {100.0, true}, {100.99, true}, {101.0, false}, {2500.0, false}};
    for (const auto& c : cases) {
        // A rejected accuracy is expected to leave the default coordinate, so the position
        // accepted in an earlier row has to go first.
        AppStatics::ResetForTest();
        LocationService service;
        Manager().Feed({Fix(48.1, 11.5, c.accuracy)});
        EXPECT_EQ(LocationService::LastFix(), (Coordinate{48.1, 11.5})) << c.accuracy;
        EXPECT_EQ(AppStatics::Position(), (c.accepted ? Coordinate{48.1, 11.5} : Coordinate{})) << c.accuracy;
        EXPECT_EQ(Manager().IsUpdating(), !c.accepted) << c.accuracy;
    }
}

TEST_F(LocationServiceTest, AnEventWithSeveralFixesUsesTheLast) {
    LocationService service;
    // The first fix alone would be accepted, but only the last one counts, and 500 metres is too
    // coarse. The service does not fall back to the better fix before it.
    Manager().Feed({Fix(1, 1, 5), Fix(2, 2, 500)});
    EXPECT_EQ(LocationService::LastFix(), (Coordinate{2, 2}));
    EXPECT_EQ(AppStatics::Position(), Coordinate{});
    EXPECT_TRUE(Manager().IsUpdating());

    Manager().Feed({Fix(3, 3, 500), Fix(4, 4, 50)});
    EXPECT_EQ(AppStatics::Position(), (Coordinate{4, 4}));
}

TEST_F(LocationServiceTest, AFixWhoseAccuracyCannotBeReadLeavesThePositionAndUpdating) {
    LocationService service;
    Manager().Feed({Fix(1, 1, 20)});
    // The accepted fix has stopped the updates, and a stopped manager passes no fixes on, so the
    // loop below would test nothing without this start.
    service.StartUpdating();
    // A negative, a not-a-number and a too large accuracy are all forms that ParseAccuracy
    // rejects. The failure must not escape from the event, and the service goes on waiting for a
    // usable fix.
    for (double unreadable : {-1.0, std::numeric_limits<double>::quiet_NaN(), 1e12}) {
        Manager().Feed({Fix(7, 7, unreadable)});
        EXPECT_EQ(AppStatics::Position(), (Coordinate{1, 1})) << unreadable;
        EXPECT_TRUE(Manager().IsUpdating()) << unreadable;
    }
    Manager().Feed({Fix(8, 8, 30)});
    EXPECT_EQ(AppStatics::Position(), (Coordinate{8, 8}));
}

TEST_F(LocationServiceTest, AfterAnAcceptedFixUpdatesWaitForTheNextStart) {
    LocationService service;
    Manager().Feed({Fix(1, 1, 10)});
    // Arrives while updates are stopped, so it is as good as the first fix and still changes
    // nothing.
    Manager().Feed({Fix(2, 2, 10)});
    EXPECT_EQ(AppStatics::Position(), (Coordinate{1, 1}));

    service.StartUpdating();
    Manager().Feed({Fix(2, 2, 10)});
    EXPECT_EQ(AppStatics::Position(), (Coordinate{2, 2}));
    // Construction accounts for the first start and the explicit call for the second; each of the
    // two accepted fixes adds one stop.
    EXPECT_EQ(Manager().Starts(), 2);
    EXPECT_EQ(Manager().Stops(), 2);
}

TEST_F(LocationServiceTest, WithServicesOffNothingStarts) {
    provider->SetServicesEnabled(false);
    LocationService service;
    service.StartUpdating();
    EXPECT_EQ(Manager().Starts(), 0);
    EXPECT_FALSE(Manager().IsUpdating());
    // Permission is requested even with services off; only the start depends on them.
    EXPECT_EQ(Manager().AuthorizationRequests(), 1);
}

TEST_F(LocationServiceTest, RefusedPermissionMeansNoFixes) {
    // Replaces the provider from SetUp, whose list of managers stays empty here, so the feed goes
    // through this provider and not through Manager().
    auto refusing = std::make_shared<FakeLocationProvider>(true, Status::Denied);
    platform::Platform::Instance().Install<platform::location::LocationProvider>(refusing);
    LocationService service;
    refusing->Managers().back()->Feed({Fix(1, 1, 5)});
    EXPECT_EQ(LocationService::LastFix(), Coordinate{});
    EXPECT_EQ(AppStatics::Position(), Coordinate{});
}

TEST_F(LocationServiceTest, EveryServiceWritesTheSameProcessWidePosition) {
    LocationService launch;
    LocationService second;
    provider->Managers()[1]->Feed({Fix(5, 6, 10)});
    EXPECT_EQ(AppStatics::Position(), (Coordinate{5, 6}));
    // The position is shared but updating belongs to each manager, so a fix accepted by the second
    // service leaves the first one running.
    EXPECT_TRUE(provider->Managers()[0]->IsUpdating());
}

TEST_F(LocationServiceTest, ReadersOnOtherThreadsNeverMixTwoFixes) {
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const Coordinate position = AppStatics::Position();
            // Each fix fed below has equal latitude and longitude, so an unequal pair can only be
            // half of one fix and half of another.
            if (position.latitude != position.longitude) ++torn;
        }
    });
    LocationService service;
    for (int i = 1; i <= 2000; ++i) {
        // Each accepted fix stops the updates, so every round needs a new start or its fix would
        // be dropped.
        service.StartUpdating();
        Manager().Feed({Fix(i, i, 10)});
    }
    // Must be set before the join, as the reader loops until it sees it.
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(AppStatics::Position(), (Coordinate{2000, 2000}));
}

}  // namespace

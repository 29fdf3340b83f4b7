/*
 * Checks how a location is written as text, when a location manager passes fixes on, and how a
 * recorded NMEA track becomes fixes. The manager tests push fixes in by hand through Feed(), while
 * the replay tests go through the Qt provider and a file. Where fixes are not fed straight from
 * the test's own thread, the test must keep the main thread running with RunUntil() for the
 * handlers to be called.
 */
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/location/Location.h"
#include "platform/location/QtLocationProvider.h"
#include "support/AnalyticsCapture.h"
#include "tests/support/FakeLocationManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <fstream>
#include <thread>

namespace {

using platform::dispatch::MainThread;
using platform::location::Location;
using platform::location::LocationManager;
using platform::location::QtLocationProvider;
using testing_support::FakeLocationManager;
using Status = LocationManager::AuthorizationStatus;

Location Fix(double latitude, double longitude, double accuracy) {
    Location fix;
    fix.coordinate = {latitude, longitude};
    fix.horizontalAccuracy = accuracy;
    return fix;
}

TEST(LocationTest, DescriptionIsThePlatformTextWhateverTheLocale) {
    struct Case {
        Location fix;
        const char* expected;
    };
    // The fix with its fields filled in. The others cover a negative coordinate, rounding from
    // 100.994 to 100.99, the plus sign on zero, and a negative accuracy that is printed as it
    // stands.
    Location full = Fix(52.52, 13.405, 65.0);
    full.speed = 1.2;
    full.course = 90.0;
    full.timestamp = std::chrono::system_clock::time_point(std::chrono::seconds(1714561184));
    const Case cases[] = {
        {full, "<+52.52000000,+13.40500000> +/- 65.00m (speed 1.20 mps / course 90.00) @ 2024-05-01 10:59:44 +0000"},
        {Fix(-33.8688, -151.2093, 100.994), "<-33.86880000,-151.20930000> +/- 100.99m (speed -1.00 mps / course "
                                            "-1.00) @ 1970-01-01 00:00:00 +0000"},
        {Fix(0.0, 0.0, -1.0), "<+0.00000000,+0.00000000> +/- -1.00m (speed -1.00 mps / course -1.00) @ "
                              "1970-01-01 00:00:00 +0000"},
    };
    // Copied, because the next setlocale call may overwrite the text that the pointer refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A comma locale, where one is installed, must not change the text.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // Where the locale is not installed, setlocale changes nothing and the texts are checked under
    // the previous one.
    for (const auto& c : cases) EXPECT_EQ(c.fix.Description(), c.expected);
    // The locale belongs to the whole process, so later tests would inherit it.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(LocationManagerTest, FixesReachTheHandlersOnlyWhileUpdatingAndNotRefused) {
    FakeLocationManager manager(Status::Denied);
    std::vector<Location> batch;
    std::vector<std::pair<Location, std::optional<Location>>> singles;
    manager.SetLocationsUpdatedHandler([&](const std::vector<Location>& fixes) { batch = fixes; });
    manager.SetLocationUpdatedHandler(
        [&](const Location& fix, const std::optional<Location>& old) { singles.emplace_back(fix, old); });

    // Dropped for good: it reaches neither handler and does not become the old fix of the next
    // delivery, which is why that one has none.
    manager.Feed({Fix(1, 1, 5)});  // not started
    manager.StartUpdatingLocation();
    manager.Feed({Fix(2, 2, 5), Fix(3, 3, 5)});
    // One delivery of two fixes calls the batch handler with both but the single handler once.
    EXPECT_EQ(batch.size(), 2u);
    ASSERT_EQ(singles.size(), 1u);
    EXPECT_EQ(singles[0].first.coordinate.latitude, 3);  // the newest of the delivery
    EXPECT_FALSE(singles[0].second.has_value());

    manager.Feed({Fix(4, 4, 5)});
    ASSERT_EQ(singles.size(), 2u);
    // The old fix is the newest of the delivery before, so latitude 3 and not 2.
    EXPECT_EQ(singles[1].second->coordinate.latitude, 3);

    // Fixes got through until here. The request is answered with Denied, and from then on a fed
    // fix is dropped although updating was not stopped, so the count below stays at 2.
    manager.RequestWhenInUseAuthorization();
    EXPECT_EQ(manager.Authorization(), Status::Denied);
    manager.Feed({Fix(5, 5, 5)});
    manager.StopUpdatingLocation();
    EXPECT_EQ(singles.size(), 2u);
    EXPECT_EQ(manager.Starts(), 1);
    EXPECT_EQ(manager.Stops(), 1);
}

TEST(LocationManagerTest, FixesFromAnotherThreadArriveOnTheMainThread) {
    FakeLocationManager manager(Status::AuthorizedWhenInUse);
    manager.StartUpdatingLocation();
    // Plain variables are enough, since the handler is expected on the thread that reads them.
    bool onMain = false;
    int events = 0;
    manager.SetLocationsUpdatedHandler([&](const std::vector<Location>&) {
        onMain = MainThread::IsMainThread();
        ++events;
    });
    // The join comes before the main thread runs any queued work, so Feed() must hand the fixes
    // over without waiting for the handler; otherwise this would hang.
    std::thread([&] { manager.Feed({Fix(1, 2, 5)}); }).join();
    ASSERT_TRUE(MainThread::RunUntil([&] { return events > 0; }));
    EXPECT_TRUE(onMain);
}

class NmeaReplayTest : public testing::Test {
protected:
    void SetUp() override { folder_ = testing_support::MakeTempFolder("sivarond-nmea"); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The stream is a temporary, so the text is written and the file closed before the path is
    // returned. A second call in the same test would replace the first track.
    std::filesystem::path Write(const std::string& text) {
        const auto path = folder_ / "track.nmea";
        std::ofstream(path) << text;
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(NmeaReplayTest, ReplayedFixesHaveTheirPositionAndAnAccuracy) {
    // HDOP 1.2 at 52°30.8700'N 13°21.0060'E.
    const auto file = Write(
        "$GPGGA,083000.00,5230.8700,N,01321.0060,E,1,08,1.2,35.0,M,40.0,M,,*52\r\n"
        "$GPRMC,083000.00,A,5230.8700,N,01321.0060,E,0.5,45.0,010524,,,A*6F\r\n"
        "$GPGGA,083001.00,5230.8712,N,01321.0078,E,1,08,1.2,35.0,M,40.0,M,,*59\r\n"
        "$GPRMC,083001.00,A,5230.8712,N,01321.0078,E,0.5,45.0,010524,,,A*64\r\n");
    QtLocationProvider provider(QtLocationProvider::SourceKind::NmeaFile, file);
    ASSERT_TRUE(provider.ServicesEnabled());
    auto manager = provider.CreateManager();
    std::vector<Location> fixes;
    manager->SetLocationsUpdatedHandler([&](const std::vector<Location>& batch) {
        fixes.insert(fixes.end(), batch.begin(), batch.end());
    });
    manager->StartUpdatingLocation();
    // The replay needs the main thread to run. It ends with the first fix, so the later sentences
    // need not have been played.
    ASSERT_TRUE(MainThread::RunUntil([&] { return !fixes.empty(); }, std::chrono::seconds(10)));
    // NMEA writes degrees and minutes together: 5230.8700 is 52 + 30.87 / 60 = 52.5145, and
    // 01321.0060 is 13 + 21.006 / 60 = 13.3501.
    EXPECT_NEAR(fixes[0].coordinate.latitude, 52.5145, 1e-6);
    EXPECT_NEAR(fixes[0].coordinate.longitude, 13.3501, 1e-6);
    // Qt reads a 95 % radius: twice HDOP times the assumed range error.
    EXPECT_NEAR(fixes[0].horizontalAccuracy, 2 * 1.2 * 5.0, 1e-9);
    manager->StopUpdatingLocation();
}

TEST_F(NmeaReplayTest, SourcesThatCannotGivePositionsAreDisabled) {
    QtLocationProvider none(QtLocationProvider::SourceKind::None);
    QtLocationProvider missing(QtLocationProvider::SourceKind::NmeaFile, folder_ / "absent.nmea");
    for (auto* provider : {&none, &missing}) {
        EXPECT_FALSE(provider->ServicesEnabled());
        // A disabled provider still hands out a manager that can be started; it simply reports
        // nothing.
        auto manager = provider->CreateManager();
        bool reported = false;
        manager->SetLocationsUpdatedHandler([&](const std::vector<Location>&) { reported = true; });
        manager->StartUpdatingLocation();
        // The condition is never true, so this spends the full 100 ms giving a stray fix the
        // chance to arrive.
        MainThread::RunUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_FALSE(reported);
    }
}

}  // namespace

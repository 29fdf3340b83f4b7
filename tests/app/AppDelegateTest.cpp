/*
 * Runs the launch, background and foreground callbacks of the app delegate against fake services
 * and checks what they leave in the process-wide statics, the settings and the analytics kit. The
 * fixture clears those statics before and after each of its tests and installs its device,
 * location provider and kit before anything launches. Location tests then feed fixes into the fake
 * manager that the launch created and read the position back through the delegate's static
 * accessors. The remaining tests need no delegate: they drive the window watcher and the catalogue
 * loader directly.
 */
#include "app/AppDelegate.h"
#include "app/BackgroundWatcher.h"
#include "app/LaunchCatalogue.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/pictures/BirdThumbnailStore.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/UserSettings.h"
#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/analytics/Kit.h"
#include "platform/audio/AudioSession.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "support/TempDocumentsFolder.h"
#include "tests/support/FakeLocationProvider.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <vector>

namespace {

using app::AppDelegate;
using core::AppStatics;
using platform::location::Coordinate;
using platform::location::Location;
using testing_support::FakeLocationManager;
using testing_support::FakeLocationProvider;

// 36 characters long, which makes up the second half of the 72-character installation id checked
// below.
constexpr const char* kVendorId = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

class FixedDevice : public platform::Device {
public:
    std::string VendorIdentifier() override { return kVendorId; }
    std::string SystemVersion() override { return "8.0"; }
};

// Shorthand for making a fix from two coordinates and a third number that decides acceptance: in
// these tests 10 and 60 are taken, 300 is not.
constexpr auto Fix = &FakeLocationManager::Fix;

class AppDelegateTest : public testing::Test {
protected:
    // Reset comes first because it also empties the platform's service registry; run after the
    // installs, it would throw the fakes away again.
    void SetUp() override {
        Reset();
        auto& services = platform::Platform::Instance();
        services.Install<platform::Device>(std::make_shared<FixedDevice>());
        services.Install<platform::location::LocationProvider>(provider);
        platform::analytics::Kit::Options options;
        // The outbox lies in the test's temporary folder, so events written by one test are not
        // found by the next.
        options.outboxPath = folder.Path() / "outbox.jsonl";
        options.scheduler = std::make_shared<platform::dispatch::VirtualScheduler>();
        kit = std::make_shared<platform::analytics::Kit>(options);
        services.Install<platform::analytics::Kit>(kit);
    }
    void TearDown() override {
        AppStatics::Catalogue();  // the launch's worker is done with the catalogue before the next test
        Reset();
    }
    // Clears the state that outlives a single delegate. Without it a position, an id or a
    // catalogue from an earlier test would satisfy the expectations of a later one.
    static void Reset() {
        platform::Platform::Instance().Reset();
        AppStatics::ResetForTest();
        core::LocationService::ResetForTest();
        core::UserSettings::ResetForTest();
        core::SettingsStore::ResetForTest();
    }
    // A later start of the app: the settings are read from the file again.
    static void Relaunch() {
        core::UserSettings::ResetForTest();
        core::SettingsStore::ResetForTest();
    }
    // Launches through a delegate of its own, which hides the fixture's member and is gone on
    // return. What a later launch finds again therefore comes from the statics or the settings
    // file, not from the delegate. The returned id is the one held in memory; call Relaunch before
    // reading to prove it was saved.
    std::optional<std::string> Launch() {
        AppDelegate delegate;
        EXPECT_TRUE(delegate.FinishedLaunching(nullptr, {}));
        return core::UserSettings::Instance().UniqueId();
    }
    // The manager made last, so after a second launch it is the newer one. Needs a launch first:
    // back() on an empty list is undefined.
    FakeLocationManager& Manager() { return *provider->Managers().back(); }

    // Members are destroyed in reverse order, so the delegate and the kit go before the folder
    // that holds the outbox.
    TempDocumentsFolder folder;
    std::shared_ptr<FakeLocationProvider> provider = std::make_shared<FakeLocationProvider>();
    std::shared_ptr<platform::analytics::Kit> kit;
    AppDelegate delegate;
};

TEST_F(AppDelegateTest, LaunchBringsUpTheProcessWideServices) {
    // Empty before the launch, which shows that the catalogue found below was brought by
    // FinishedLaunching.
    EXPECT_EQ(AppDelegate::Catalogue(), nullptr);
    ASSERT_TRUE(delegate.FinishedLaunching(nullptr, {}));

    ASSERT_NE(AppDelegate::Locator(), nullptr);
    EXPECT_EQ(AppDelegate::Locator()->LocationManager().get(), &Manager());
    EXPECT_TRUE(Manager().IsUpdating());
    EXPECT_EQ(Manager().AuthorizationRequests(), 1);

    const auto& shipped = core::BirdDatabase::Instance().Collection.Birds();
    ASSERT_NE(AppDelegate::Catalogue(), nullptr);
    ASSERT_FALSE(shipped.empty());
    // Compares addresses, not contents: the delegate must hand out the shipped collection itself
    // and no copy of it.
    EXPECT_EQ(&AppDelegate::Catalogue()->Birds(), &shipped);
    ASSERT_NE(AppDelegate::Thumbnails(), nullptr);
    EXPECT_EQ(AppDelegate::Thumbnails()->Items().size(), shipped.size());

    const auto session = platform::Platform::Instance().Get<platform::audio::AudioSession>();
    EXPECT_TRUE(session->IsInitialized());
    EXPECT_EQ(session->GetCategory(), platform::audio::AudioSession::Category::MediaPlayback);
    EXPECT_TRUE(session->IsActive());

    EXPECT_EQ(kit->DispatchInterval(), 20.0);
    ASSERT_NE(delegate.Tracker(), nullptr);
    EXPECT_EQ(kit->DefaultTracker(), delegate.Tracker());
    EXPECT_EQ(delegate.Tracker()->TrackingId(), AppDelegate::kTrackingId);
    // No fix has been fed yet, so the position is still the default coordinate although updates
    // are running.
    EXPECT_EQ(AppDelegate::Position(), Coordinate{});
}

TEST_F(AppDelegateTest, FirstLaunchCreatesTheInstallationIdAndLaterLaunchesKeepIt) {
    const auto id = Launch();
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->size(), 72u);
    // A lower-case UUID followed directly by the vendor id. The UUID part has 8 + 1 + 3 * 5 + 12 =
    // 36 characters, and with the vendor's 36 that gives 72.
    EXPECT_TRUE(std::regex_match(*id, std::regex("[0-9a-f]{8}-([0-9a-f]{4}-){3}[0-9a-f]{12}" +
                                                 std::string(kVendorId))))
        << *id;

    Relaunch();
    EXPECT_EQ(core::UserSettings::Instance().UniqueId(), id);  // read back from the file
    // This launch finds a stored id and must keep it. The second Relaunch then reads the file once
    // more, to show that the launch did not write a different one.
    EXPECT_EQ(Launch(), id);
    Relaunch();
    EXPECT_EQ(core::UserSettings::Instance().UniqueId(), id);
}

TEST_F(AppDelegateTest, AnEmptyStoredIdIsReplacedAndSaved) {
    // An id that is present but empty is a different case from a missing one: a check for presence
    // alone would keep it. Relaunch drops the objects in memory, so the launch meets the empty
    // value as a stored setting.
    core::SettingsStore::Instance().SetValue(core::UserSettings::kUniqueIdKey, "");
    Relaunch();
    const auto id = Launch();
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->size(), 72u);
    Relaunch();
    EXPECT_EQ(core::UserSettings::Instance().UniqueId(), id);
}

TEST_F(AppDelegateTest, ASettingsFileThatCannotBeWrittenDoesNotStopTheLaunch) {
    // A directory occupies the name of the store's temporary file, so that file cannot be opened
    // for writing. The id must still exist in memory and the rest of the launch must still run.
    std::filesystem::create_directories(folder.Path() / (std::string(core::SettingsStore::kFileName) + ".tmp"));
    const auto id = Launch();
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->size(), 72u);
    EXPECT_NE(AppDelegate::Locator(), nullptr);
    EXPECT_NE(kit->DefaultTracker(), nullptr);
}

// The manager exists even with services off, but it was never started. Going to the background
// must not stop it, and coming back must not start it, hence zero on both counters.
TEST_F(AppDelegateTest, WithLocationServicesOffLaunchCompletesAndBackgroundLeavesTheManagerAlone) {
    provider->SetServicesEnabled(false);
    ASSERT_TRUE(delegate.FinishedLaunching(nullptr, {}));
    ASSERT_NE(AppDelegate::Locator(), nullptr);
    delegate.DidEnterBackground(nullptr);
    delegate.WillEnterForeground(nullptr);
    EXPECT_EQ(Manager().Starts(), 0);
    EXPECT_EQ(Manager().Stops(), 0);
    EXPECT_EQ(AppDelegate::Position(), Coordinate{});
}

TEST_F(AppDelegateTest, BackgroundStopsUpdatesAndForegroundRestartsThemBeforeAnyFix) {
    delegate.FinishedLaunching(nullptr, {});
    delegate.DidEnterBackground(nullptr);
    EXPECT_FALSE(Manager().IsUpdating());
    // Fed while updates are stopped, so this fix must not reach the position. The same fix is
    // accepted after the return to the foreground, which shows that the stop made the difference.
    Manager().Feed({Fix(1, 2, 10)});
    EXPECT_EQ(AppDelegate::Position(), Coordinate{});

    delegate.WillEnterForeground(nullptr);
    EXPECT_TRUE(Manager().IsUpdating());
    Manager().Feed({Fix(1, 2, 10)});
    EXPECT_EQ(AppDelegate::Position(), (Coordinate{1, 2}));
    // An accepted fix ends the updates by itself; the next start comes with the next return to the
    // foreground.
    EXPECT_FALSE(Manager().IsUpdating());
}

// The fix with 10 is accepted and stops the updates, so the return to the foreground makes the
// second start after the launch's own. The fix with 300 is refused and leaves (1, 2) in place; the
// one with 60 replaces it with (5, 6), although it is a weaker value than the 10 accepted earlier.
// The old fix thus sets no bar for the new one.
TEST_F(AppDelegateTest, ForegroundAfterAnAcceptedFixLetsANewFixReplaceIt) {
    delegate.FinishedLaunching(nullptr, {});
    Manager().Feed({Fix(1, 2, 10)});
    delegate.DidEnterBackground(nullptr);
    delegate.WillEnterForeground(nullptr);
    EXPECT_EQ(Manager().Starts(), 2);
    Manager().Feed({Fix(3, 4, 300)});
    EXPECT_EQ(AppDelegate::Position(), (Coordinate{1, 2}));
    Manager().Feed({Fix(5, 6, 60)});
    EXPECT_EQ(AppDelegate::Position(), (Coordinate{5, 6}));
    EXPECT_DOUBLE_EQ(AppDelegate::Latitude(), 5);
    EXPECT_DOUBLE_EQ(AppDelegate::Longitude(), 6);
    EXPECT_FALSE(Manager().IsUpdating());
}

TEST(BackgroundWatcherTest, MinimisingOrHidingTheWindowIsTheBackground) {
    QWidget window;
    window.show();
    std::string seen;
    // Created after the window is shown, so it starts in the foreground and that first show is not
    // reported.
    app::BackgroundWatcher watcher(&window, [&] { seen += "B"; }, [&] { seen += "F"; });
    EXPECT_FALSE(watcher.InBackground());

    window.showMinimized();
    window.showNormal();
    window.hide();
    window.showMinimized();  // still out of sight
    window.showNormal();
    // Minimise gives B, normal F, hide B. Minimising the hidden window adds nothing, because a
    // callback runs on a change of state and not on each window event; the last showNormal gives
    // F.
    EXPECT_EQ(seen, "BFBF");
    EXPECT_FALSE(watcher.InBackground());
}

}  // namespace

// The launch leaves the catalogue to a worker; readers must still get it whole.
TEST(LaunchCatalogueTest, ReadersGetOneWholeCatalogueWhetherOrNotAWorkerMadeIt) {
    const auto& shipped = core::BirdDatabase::Instance().Collection.Birds();
    ASSERT_FALSE(shipped.empty());

    app::LaunchCatalogue unposted;  // no worker: the first reader makes it
    const auto catalogue = unposted.Catalogue();
    ASSERT_NE(catalogue, nullptr);
    EXPECT_EQ(&catalogue->Birds(), &shipped);
    ASSERT_NE(unposted.Thumbnails(), nullptr);
    EXPECT_EQ(unposted.Thumbnails()->Items().size(), shipped.size());

    const auto started = app::LaunchCatalogue::Start();
    std::vector<std::future<const core::BirdCollection*>> readers;
    // The async policy puts each reader on its own thread, so four readers and this thread ask
    // while the worker may still be loading. Each lambda holds its own copy of the started
    // pointer.
    for (int i = 0; i < 4; ++i)
        readers.push_back(std::async(std::launch::async, [started] { return started->Catalogue().get(); }));
    const core::BirdCollection* first = started->Catalogue().get();
    ASSERT_NE(first, nullptr);
    // The same address from every reader means one catalogue was made and shared, not one per
    // caller.
    for (auto& reader : readers) EXPECT_EQ(reader.get(), first);
}

TEST(LaunchCatalogueTest, AnUnreadableCatalogueIsSaidOnceAndLeavesTheStaticsEmpty) {
    const auto resources = std::filesystem::temp_directory_path() / "sivarond-launch-catalogue-test";
    std::filesystem::create_directories(resources);
    // JSON cut off inside the array, so the file exists but cannot be parsed.
    std::ofstream(resources / core::BirdDatabase::kCatalogueFile) << "{\"Birds\": [";
    platform::Files::OverrideResourcesFolder(resources);
    // The singletons may already hold the shipped catalogue from an earlier test. They are dropped
    // after the folder is switched, so the next use reads the broken file.
    core::BirdDatabase::ResetForTest();
    core::BirdThumbnailStore::ResetForTest();

    testing::internal::CaptureStderr();
    app::LaunchCatalogue loading;
    EXPECT_EQ(loading.Catalogue(), nullptr);
    // The second read meets the same failure and must not log it again.
    EXPECT_EQ(loading.Thumbnails(), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();

    // Restored before the assertions below, because a failing ASSERT leaves the test at once and
    // would leave later tests with the broken folder.
    core::BirdThumbnailStore::ResetForTest();
    core::BirdDatabase::ResetForTest();
    platform::Files::OverrideResourcesFolder({});
    std::filesystem::remove_all(resources);

    const auto at = said.find(app::LaunchCatalogue::kFailureLogPrefix);
    ASSERT_NE(at, std::string::npos) << said;
    // Searching from one character past the first match finds a second message, if there is one.
    EXPECT_EQ(said.find(app::LaunchCatalogue::kFailureLogPrefix, at + 1), std::string::npos) << said;
}

// Renders scenes of the app's storyboard offscreen into PNG files, each in a
// state that shows it well, on the same harness as the screen tests (test
// doubles, virtual clock, empty documents folder). Run by scripts/screenshots.
//   screenshots [--out DIR] [scene ...]      no scene: every scene below

#include "platform/dispatch/MainThread.h"
#include "platform/ui/ViewController.h"
#include "core/settings/UserSettings.h"
#include "platform/ui/views/PageViewController.h"
#include "core/catalogue/BirdDatabase.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "screens/birds/ArchiveSingleBirdViewController.h"
#include "screens/birds/BirdsViewController.h"
#include "platform/ui/views/ViewAnimation.h"
#include "support/TestCatalogue.h"
#include "recognition/RecognitionState.h"
#include "platform/ui/views/PickerView.h"
#include "screens/birds/SelectBirdViewController.h"
#include "screens/recording/IntroSceneViewController.h"
#include "screens/recording/ReportViewController.h"
#include "screens/recording/ResultViewController.h"
#include "screens/recording/SoundRecordViewController.h"
#include "recognition/SoundRecorder.h"
#include "platform/ui/NavigationController.h"
#include "support/FakeRecorderDevices.h"
#include "core/spottings/SpottingDatabase.h"
#include "core/support/AppStatics.h"
#include "platform/Platform.h"
#include "platform/location/LocationProvider.h"
#include "screens/birds/ShareViewController.h"
#include "screens/spottings/MySpottingViewController.h"
#include "screens/spottings/SpottingsViewController.h"
#include "support/FakeLocationProvider.h"
#include "support/FakeSocialSharing.h"
#include "support/ScreenHarness.h"
#include "support/WindowCapture.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::ScreenHarness;

struct Shot {
    const char* scene;  // storyboard scene identifier, also the file name
    // Shows the scene and brings it into the state worth showing; none: the
    // scene is shown on its own as the window's root.
    std::function<void(ScreenHarness&)> setUp;
};

// The catalogue opened from the start screen; with `filter`, the colour panel
// open and the colour buttons `colours` (1 to 6) selected.
void ShowCatalogue(ScreenHarness& app, bool filter, const std::vector<int>& colours) {
    testing_support::TestCatalogue::InstallShipped();
    app.ShowInitialScene();
    app.TopScreen()->PerformSegue("ShowCatalogue", nullptr);
    auto* catalogue = app.WaitForTopScreen<screens::BirdsViewController>();
    if (!catalogue || !filter) return;
    app.Tap("btnViewFilter");
    app.WaitUntil([&] {
        return !platform::ui::ViewAnimation::IsAnimating(catalogue->ViewFilter->Widget(), "frame") &&
               !platform::ui::ViewAnimation::IsAnimating(catalogue->TableViewBirdList->Widget(), "frame");
    });
    for (int colour : colours) app.Tap("buttonColor" + std::to_string(colour) + "Outlet");
}

// Shows the page flow `scene` turned to its page `index`.
void ShowPage(ScreenHarness& app, const std::string& scene, int index) {
    app.ShowScene(scene);
    auto* flow = dynamic_cast<platform::ui::PageViewController*>(app.TopScreen());
    for (int i = 0; flow && i < index; ++i) flow->ShowNextPage(false);
}

// Lets animations (they run in real time) come to their end.
void WaitRealTime(ScreenHarness& app, std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    app.WaitUntil([&] { return std::chrono::steady_clock::now() >= end; }, duration * 2);
}

// The spotting list over a few stored spottings round a harbour (or, west
// of Greenwich, round a park in New York), opened from the start screen; on
// the map, the user's position and one callout open.
void ShowSpottingList(ScreenHarness& app, bool map, bool west = false) {
    struct Placed {
        const char* bird;
        double latitude, longitude;
        int hoursAgo;
    };
    const std::vector<Placed> harbour = {
        {"european_robin", 59.9139, 10.7522, 2},      {"common_blackbird", 59.9212, 10.7341, 26},
        {"great_tit", 59.9051, 10.7705, 50},          {"song_thrush", 59.9270, 10.7630, 75},
        {"eurasian_wren", 59.8985, 10.7410, 170},     {"unknown", 0, 0, 0},
    };
    const std::vector<Placed> park = {
        {"european_robin", 40.7812, -73.9665, 3},     {"common_blackbird", 40.7736, -73.9712, 28},
        {"great_tit", 40.7681, -73.9819, 52},         {"song_thrush", 40.7851, -73.9580, 80},
        {"eurasian_wren", 40.7644, -73.9730, 150},
    };
    const auto& spottings = west ? park : harbour;
    const platform::location::Coordinate user = west ? platform::location::Coordinate{40.7750, -73.9700}
                                                     : platform::location::Coordinate{59.9127, 10.7461};
    for (const auto& s : spottings) {
        core::Spotting spotting(std::string(), std::string(), std::string(s.bird), std::nullopt);
        spotting.SetLatitude(s.latitude);
        spotting.SetLongitude(s.longitude);
        spotting.SetDate(core::OffsetDateTime::FromInstant(core::OffsetDateTime::Now().ToInstant() -
                                                           std::chrono::hours(s.hoursAgo)));
        core::SpottingDatabase::Instance().Save(spotting);
    }
    core::AppStatics::SetPosition(user);
    auto positions = std::make_shared<testing_support::FakeLocationProvider>();
    platform::Platform::Instance().Install<platform::location::LocationProvider>(positions);
    app.ShowInitialScene();
    app.TopScreen()->PerformSegue("ShowSpottingList", nullptr);
    auto* list = app.WaitForTopScreen<screens::SpottingsViewController>();
    if (!list || !map) return;
    app.Tap(*list->ButtonMap);
    for (const auto& manager : positions->Managers())
        manager->Feed({testing_support::FakeLocationManager::Fix(user.latitude, user.longitude, 10)});
    list->SpottingsMapView->SelectAnnotation(list->SpottingsMapView->Annotations().front(), false);
}

// The result screen over a recognised robin with three other candidates and
// the own recording, its tip shown.
screens::ResultViewController* ShowRecognised(ScreenHarness& app, const std::vector<std::string>& keys) {
    auto result = std::make_shared<core::RecognitionResult>();
    result->SetSuccess(true);
    result->SetShowTip(true);
    float percent = 87.0F;
    for (const auto& key : keys) {
        result->Matches()->push_back(std::make_shared<core::RecognitionMatch>(key, percent));
        percent /= 2;
    }
    auto& state = recognition::RecognitionState::Instance();
    state.SetResult(result);
    const auto recording = app.documents.Path() / "Slot0-Start1_20260517-061502.m4a";
    std::ofstream(recording) << "own recording";
    state.SetRecordingPath(recording.string());
    app.ShowScene(screens::ResultViewController::kClassName);
    auto* screen = app.WaitForTopScreen<screens::ResultViewController>();
    app.Advance(screens::ResultViewController::kTipDelay + std::chrono::milliseconds(100));
    return screen;
}

screens::ResultViewController* ShowRecognisedRobin(ScreenHarness& app) {
    return ShowRecognised(app, {"european_robin", "common_chaffinch", "eurasian_wren", "dunnock"});
}

// The keys of the catalogue's birds, longest name first.
std::vector<std::string> KeysByNameLength() {
    auto birds = core::BirdDatabase::Instance().Collection.Birds();
    std::stable_sort(birds.begin(), birds.end(), [](const auto& a, const auto& b) {
        return a->Name().value_or("").size() > b->Name().value_or("").size();
    });
    std::vector<std::string> keys;
    for (const auto& bird : birds) keys.push_back(bird->Key().value_or(""));
    return keys;
}


// A file standing for a recording in the documents' recordings folder; its path.
std::string MakeRecording(ScreenHarness& app, const std::string& name) {
    const auto path = app.documents.Path() / "Recordings" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "recorded sound";
    return path.string();
}

// The single-spotting screen for `spotting`, dated `date`, opened over the start screen.
void ShowSpotting(ScreenHarness& app, const std::shared_ptr<core::Spotting>& spotting, const char* date) {
    spotting->SetDate(core::OffsetDateTime(core::DateCulture::Parse(date).value(), std::chrono::minutes(120)));
    app.ShowInitialScene();
    auto screen = std::dynamic_pointer_cast<screens::MySpottingViewController>(
        app.Storyboard().InstantiateViewController(screens::MySpottingViewController::kClassName));
    screen->SetCurrentSpotting(spotting);
    app.TopScreen()->PresentViewController(screen, false);
}

screens::ReportViewController* OpenReport(ScreenHarness& app) {
    auto* result = ShowRecognisedRobin(app);
    if (!result) return nullptr;
    app.Tap(*result->resultReportOKButton);
    return app.WaitForTopScreen<screens::ReportViewController>();
}

// The share screen with a robin, opened over the start screen; with
// `compose`, the Twitter sheet open over it.
void ShowShare(ScreenHarness& app, bool compose) {
    auto sharing = std::make_shared<testing_support::FakeSocialSharing>();
    sharing->SetAvailable({platform::SocialService::Facebook, platform::SocialService::Twitter});
    platform::Platform::Instance().Install<platform::SocialSharing>(sharing);
    app.ShowInitialScene();
    auto share = std::dynamic_pointer_cast<screens::ShareViewController>(
        app.Storyboard().InstantiateViewController(screens::ShareViewController::kClassName));
    share->SetCurrentBird(core::BirdDatabase::Instance().GetBird("european_robin"));
    app.TopScreen()->PresentViewController(share, false);
    if (!compose || !app.WaitForTopScreen<screens::ShareViewController>()) return;
    app.Tap("btnShareTwitter");
    WaitRealTime(app, std::chrono::milliseconds(600));
}

// One entry per screen, in the storyboard's order.
const std::vector<Shot>& Shots() {
    static const std::vector<Shot> shots = {
        {"IntroScene", [](ScreenHarness& app) { app.ShowInitialScene(); }},
        {"IntroScene-menu",
         [](ScreenHarness& app) {
             // The start screen (IntroScene) with its menu slid open.
             app.ShowInitialScene();
             app.Tap("btnToggleMenu");
             WaitRealTime(app, std::chrono::milliseconds(500));
         }},
        {"IntroScene-banner",
         [](ScreenHarness& app) {
             // The start screen (IntroScene) showing a message in its banner.
             auto message = std::make_shared<core::NotificationInfo>(
                 "Twelve new songs: listen to the warblers of the reed beds", "News", std::nullopt);
             message->DurationMs = 30000;
             core::UserSettings::Instance().SetNotification(message);
             app.ShowInitialScene();
             WaitRealTime(app, std::chrono::milliseconds(1500));  // the banner and its button fade in
         }},
        {"IntroScene-alert",
         [](ScreenHarness& app) {
             // The start screen offering to keep a recording whose request failed.
             app.ShowInitialScene();
             testing_support::FakeRecorderDevices::Install();
             app.Tap("btnRecord");
             app.Advance(std::chrono::milliseconds(12400));
             app.WaitForAlert();
         }},
        {"RecordViewController",
         [](ScreenHarness& app) {
             // The record screen, opened from the start screen's menu, ten seconds into a session.
             app.ShowInitialScene();
             testing_support::FakeRecorderDevices::Install();
             app.TopScreen()->PerformSegue("ShowRecordScreen", nullptr);
             app.WaitUntil([&] {
                 auto* top = app.TopScreen();
                 return top && top->SceneIdentifier() == "RecordViewController" &&
                        top->AppearanceState() == platform::ui::ViewController::Appearance::Appeared;
             });
             app.Tap("recordButton");
             app.Advance(std::chrono::milliseconds(10400));
         }},
        {"IntroScene-recording",
         [](ScreenHarness& app) {
             // The start screen (IntroScene) a few seconds into a recording session.
             app.ShowInitialScene();
             testing_support::FakeRecorderDevices::Install();
             app.Tap("btnRecord");
             app.Advance(std::chrono::milliseconds(3400));
         }},
        {"ArchiveSingleBirdViewController",
         [](ScreenHarness& app) {
             // The page of one catalogue bird, opened over the start screen.
             testing_support::TestCatalogue::InstallShipped();
             app.ShowInitialScene();
             auto page = std::dynamic_pointer_cast<screens::ArchiveSingleBirdViewController>(
                 app.Storyboard().InstantiateViewController(screens::ArchiveSingleBirdViewController::kClassName));
             page->SetBird(core::BirdDatabase::Instance().GetBird("european_robin"));
             app.TopScreen()->PresentViewController(page, false);
         }},
        {"BirdsViewController", [](ScreenHarness& app) { ShowCatalogue(app, false, {}); }},
        // The catalogue scene with the colour panel open and two colours selected.
        {"BirdsViewController-filter", [](ScreenHarness& app) { ShowCatalogue(app, true, {4, 6}); }},
        {"ResultViewController", [](ScreenHarness& app) { ShowRecognisedRobin(app); }},
        // The catalogue's longest name as the best bird, the next longest as candidates.
        {"ResultViewController-longname",
         [](ScreenHarness& app) {
             const auto keys = KeysByNameLength();
             ShowRecognised(app, {keys.begin(), keys.begin() + 4});
         }},
        // The same screen without a bird, as the recording test opens it on a fresh launch.
        {"ResultViewController-nobird",
         [](ScreenHarness& app) { app.ShowScene(screens::ResultViewController::kClassName); }},
        {"ReportViewController",
         [](ScreenHarness& app) {
             // Opened from the result screen, with the second candidate marked.
             auto* report = OpenReport(app);
             if (report) app.Tap(*report->selectBird2Button);
         }},
        {"SelectBirdViewController",
         [](ScreenHarness& app) {
             // Opened from the report screen and turned a few birds down.
             auto* report = OpenReport(app);
             if (!report) return;
             app.Tap(*report->labelSelectedBird);
             if (auto* chooser = app.WaitForTopScreen<screens::SelectBirdViewController>())
                 app.TurnPicker(*chooser->pickerBirdList, 4);
         }},
        {"SoundRecordViewController",
         [](ScreenHarness& app) {
             // The recording test screen after a recording of 2.5 s, with its log.
             app.ShowInitialScene();
             const auto folder = recognition::SoundRecorder::RecordingsFolder();
             std::filesystem::create_directories(folder);
             std::ofstream(folder / "Slot1-Start1_20260517-061502-250.m4a") << "left by a session";
             app.TopScreen()->NavigationController()->PushViewController(
                 app.Storyboard().InstantiateViewController(screens::SoundRecordViewController::kClassName), false);
             app.Tap("btnR");
             WaitRealTime(app, std::chrono::milliseconds(600));
             app.Advance(std::chrono::milliseconds(2500));
             app.Tap("btnR");
             app.Advance(std::chrono::milliseconds(1000));
         }},
        {"RegisterViewController",
         [](ScreenHarness& app) {
             // The profile filled in.
             auto& settings = core::UserSettings::Instance();
             settings.SetEmail("ann.lee@example.org");
             settings.SetUserName("Ann Lee");
             settings.SetAge(34);
             settings.SetGender(1);
             settings.SetUserKey("4F9C-21B7-80DA");
             app.ShowScene("RegisterViewController");
         }},
        // The pages of the introduction (MyPageViewController) and of the about flow (AboutPageViewController).
        {"MyPageViewController-1", [](ScreenHarness& app) { ShowPage(app, "MyPageViewController", 0); }},
        {"MyPageViewController-2", [](ScreenHarness& app) { ShowPage(app, "MyPageViewController", 1); }},
        {"MyPageViewController-3", [](ScreenHarness& app) { ShowPage(app, "MyPageViewController", 2); }},
        {"MyPageViewController-dragged",
         [](ScreenHarness& app) {
             // The introduction's second page, reached as the user does: the first dragged away.
             app.ShowScene("MyPageViewController");
             app.Drag({260, 300}, {60, 300});
             WaitRealTime(app, std::chrono::milliseconds(500));
         }},
        {"AboutPageViewController-1", [](ScreenHarness& app) { ShowPage(app, "AboutPageViewController", 0); }},
        {"AboutPageViewController-2", [](ScreenHarness& app) { ShowPage(app, "AboutPageViewController", 1); }},
        {"AboutViewController", {}},
        {"sivarondiOSViewController", {}},
        {"SearchInfoViewController", {}},
        {"TutorialViewController", {}},
        {"InfoViewController", {}},
        {"SpottingsViewController", [](ScreenHarness& app) { ShowSpottingList(app, false); }},
        // The same screen showing its map.
        {"SpottingsViewController-map", [](ScreenHarness& app) { ShowSpottingList(app, true); }},
        // The map west of Greenwich: spottings round Central Park, New York.
        {"SpottingsViewController-map-west", [](ScreenHarness& app) { ShowSpottingList(app, true, true); }},
        {"ShareViewController", [](ScreenHarness& app) { ShowShare(app, false); }},
        // The same screen with the Twitter compose sheet open over it.
        {"ShareViewController-compose", [](ScreenHarness& app) { ShowShare(app, true); }},
        {"MySpottingViewController",
         [](ScreenHarness& app) {
             // A saved spotting of a robin with its note and candidates, opened over the start screen.
             auto result = std::make_shared<core::RecognitionResult>();
             for (const auto& [key, percent] : {std::pair{"european_robin", 84.0F}, std::pair{"common_chaffinch", 41.0F},
                                                std::pair{"dunnock", 22.0F}, std::pair{"eurasian_wren", 12.0F}})
                 result->Matches()->push_back(std::make_shared<core::RecognitionMatch>(key, percent));
             auto spotting = std::make_shared<core::Spotting>(std::string(), std::string("Singing from the top of the old "
                                                                                         "apple tree just after sunrise."),
                                                              std::string("european_robin"), std::nullopt);
             spotting->SetResult(result);
             spotting->SetSaved(true);
             spotting->SetRecordingPath(MakeRecording(app, "robin.m4a"));
             ShowSpotting(app, spotting, "2026-05-17 06:15");
         }},
        {"MySpottingViewController-new",
         [](ScreenHarness& app) {
             // A spotting made by hand with the list's "+": no recording to recognise, so it asks for the bird.
             auto spotting = std::make_shared<core::Spotting>(
                 std::string(), std::string(), std::string(screens::SpottingsViewController::kNewSpottingBirdKey),
                 std::nullopt);
             ShowSpotting(app, spotting, "2026-05-17 07:05");
         }},
        {"MySpottingViewController-kept",
         [](ScreenHarness& app) {
             // The same screen for a recording kept to be recognised later: no bird, no note yet.
             app.ShowInitialScene();
             recognition::RecognitionState::Instance().SetRecordingPath(MakeRecording(app, "slot2.m4a"));
             auto screen = screens::MySpottingViewController::ForKeptRecording(
                 app.Storyboard(), screens::IntroSceneViewController::kKeptSpottingName);
             screen->CurrentSpotting()->SetDate(core::OffsetDateTime(
                 core::DateCulture::Parse("2026-05-17 06:40").value(), std::chrono::minutes(120)));
             app.TopScreen()->PresentViewController(screen, false);
         }},
    };
    return shots;
}

const Shot* Find(const std::string& scene) {
    for (const auto& shot : Shots())
        if (shot.scene == scene) return &shot;
    return nullptr;
}

bool Render(const Shot& shot, const fs::path& folder) {
    ScreenHarness app;
    if (shot.setUp)
        shot.setUp(app);
    else
        app.ShowScene(shot.scene);
    const bool settled = app.WaitUntil([&] {
        auto* top = app.TopScreen();
        return top && top->AppearanceState() == platform::ui::ViewController::Appearance::Appeared;
    });
    if (!settled) {
        std::cerr << shot.scene << ": the screen did not appear\n";
        return false;
    }
    app.RunPending();
    const fs::path file = folder / (std::string(shot.scene) + ".png");
    if (!support::WindowCapture::SaveCurrentWindow(file)) {
        std::cerr << shot.scene << ": cannot write " << file << "\n";
        return false;
    }
    std::cout << file.string() << "\n";
    return true;
}

int Usage() {
    std::cerr << "usage: screenshots [--out DIR] [scene ...]\nscenes:";
    for (const auto& shot : Shots()) std::cerr << " " << shot.scene;
    std::cerr << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path folder = "docs/screens";
    std::vector<const Shot*> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            folder = argv[++i];
        } else if (const Shot* shot = Find(arg)) {
            chosen.push_back(shot);
        } else {
            std::cerr << "unknown scene or option: " << arg << "\n";
            return Usage();
        }
    }
    if (chosen.empty())
        for (const auto& shot : Shots()) chosen.push_back(&shot);

    // Always offscreen, and with data and configuration folders of its own:
    // the pictures do not depend on the desktop or on the user's data.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path home = fs::temp_directory_path() / ("sivarond-screenshots-" + std::to_string(::getpid()));
    fs::create_directories(home / "data");
    fs::create_directories(home / "config");
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    fs::create_directories(folder);

    bool ok = true;
    {
        QApplication qtApp(argc, argv);
        platform::dispatch::MainThread::BindToCurrentThread();
        for (const Shot* shot : chosen) {
            try {
                ok = Render(*shot, folder) && ok;
            } catch (const std::exception& e) {
                std::cerr << shot->scene << ": " << e.what() << "\n";
                ok = false;
            }
        }
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return ok ? 0 : 1;
}

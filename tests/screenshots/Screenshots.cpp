// Renders scenes of the app's storyboard offscreen into PNG files, each in a
// state that shows it well, on the same harness as the screen tests (test
// doubles, virtual clock, empty documents folder). Run by scripts/screenshots.
//   screenshots [--out DIR] [scene ...]      no scene: every scene below

#include "platform/dispatch/MainThread.h"
#include "platform/ui/ViewController.h"
#include "core/settings/UserSettings.h"
#include "platform/ui/PageViewController.h"
#include "core/catalogue/BirdDatabase.h"
#include "platform/ui/Storyboard.h"
#include "screens/birds/ArchiveSingleBirdViewController.h"
#include "support/TestCatalogue.h"
#include "recognition/RecognitionState.h"
#include "screens/recording/ResultViewController.h"
#include "support/FakeRecorderDevices.h"
#include "support/ScreenHarness.h"
#include "support/WindowCapture.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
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
        {"ResultViewController",
         [](ScreenHarness& app) {
             // A recognised bird with three other candidates.
             auto result = std::make_shared<core::RecognitionResult>();
             result->SetSuccess(true);
             for (const auto& [key, percent] : {std::pair{"european_robin", 87.0F}, std::pair{"common_chaffinch", 46.0F},
                                                std::pair{"eurasian_wren", 31.0F}, std::pair{"dunnock", 18.0F}})
                 result->Matches()->push_back(std::make_shared<core::RecognitionMatch>(key, percent));
             recognition::RecognitionState::Instance().SetResult(result);
             app.ShowScene(screens::ResultViewController::kClassName);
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
        {"AboutPageViewController-1", [](ScreenHarness& app) { ShowPage(app, "AboutPageViewController", 0); }},
        {"AboutPageViewController-2", [](ScreenHarness& app) { ShowPage(app, "AboutPageViewController", 1); }},
        {"AboutViewController", {}},
        {"sivarondiOSViewController", {}},
        {"SearchInfoViewController", {}},
        {"TutorialViewController", {}},
        {"InfoViewController", {}},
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

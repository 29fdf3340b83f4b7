// Renders scenes of the app's storyboard offscreen into PNG files, each in a
// state that shows it well, on the same harness as the screen tests (test
// doubles, virtual clock, empty documents folder). Run by scripts/screenshots.
//   screenshots [--out DIR] [scene ...]      no scene: every scene below

#include "platform/dispatch/MainThread.h"
#include "platform/ui/ViewController.h"
#include "support/ScreenHarness.h"
#include "support/WindowCapture.h"

#include <QApplication>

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

// One entry per screen, in the storyboard's order.
const std::vector<Shot>& Shots() {
    static const std::vector<Shot> shots = {
        {"IntroScene", [](ScreenHarness& app) { app.ShowInitialScene(); }},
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

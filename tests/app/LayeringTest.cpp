/*
 * Reads the include lines of the source tree and checks that each points to a layer its file may
 * use. ScanTree walks the layer folders, takes the header out of each line, has TargetLayer find
 * the layer it belongs to and collects the forbidden pairs as readable text. The same scan runs
 * over the real sources and over a small made-up tree with known offences, so a scan that
 * overlooks them fails too. Two tables then check the rules and the line reader on their own,
 * without files.
 */
#include "support/LayerRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::LayerRules;
using Layer = LayerRules::Layer;

struct Scan {
    // Both counters exist so that a test can tell a tree without offences from a scan that found
    // nothing to check.
    int files = 0;
    int includes = 0;
    std::vector<std::string> offences;  // "file:line: ..." for every include that breaks the rules
};

// The layer of the header an include names: a file beside the source when
// there is one (so "../../screens/X.h" counts as screens), else the include
// read from the source root, which is the include path of every layer.
Layer TargetLayer(const fs::path& root, const fs::path& source, const std::string& include) {
    // Normalising works on the text of the path: core/web joined with
    // ../../screens/recording/StartScreen.h becomes screens/recording/StartScreen.h under the
    // root, and the layer is read from that.
    const fs::path beside = (source.parent_path() / include).lexically_normal();
    if (fs::is_regular_file(beside)) {
        const fs::path relative = beside.lexically_relative(root);
        // A relative path that starts with two dots has left the source root, so the header
        // belongs to no layer even though the file exists.
        if (relative.empty() || *relative.begin() == "..") return Layer::Outside;
        return LayerRules::LayerOf(relative.generic_string());
    }
    return LayerRules::LayerOfInclude(include);
}

// Covers these five folders; tests, tools and bench are not walked. A new top-level layer has to
// be added to the list, or its files go unchecked.
Scan ScanTree(const fs::path& root) {
    Scan scan;
    for (const char* top : {"platform", "core", "recognition", "screens", "app"}) {
        // Iterating over a folder that does not exist would throw; the made-up tree below has no
        // app folder.
        if (!fs::is_directory(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
            // Relative to the root and with forward slashes, which is the form the layer rules and
            // the expected messages use.
            const std::string name = entry.path().lexically_relative(root).generic_string();
            const Layer from = LayerRules::LayerOf(name);
            ++scan.files;
            std::ifstream in(entry.path());
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                ++number;
                // Each line is judged on its own, without regard to the lines around it, so an
                // include under a condition that is false in this build counts as well.
                const auto include = LayerRules::IncludedHeader(line);
                if (!include) continue;
                ++scan.includes;
                const Layer to = TargetLayer(root, entry.path(), *include);
                if (LayerRules::Allows(from, to)) continue;
                std::ostringstream offence;
                offence << name << ":" << number << ": includes \"" << *include << "\" ("
                        << LayerRules::Name(from) << " -> " << LayerRules::Name(to) << ")";
                scan.offences.push_back(offence.str());
            }
        }
    }
    return scan;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

TEST(LayeringTest, NoSourceIncludesAHeaderOfALayerAboveOrBesideIt) {
    // The build supplies the root as a macro. The checks on the folder and on both counters keep a
    // wrong path from passing as a tree without offences.
    const fs::path root = SIVAROND_SOURCE_DIR;
    ASSERT_TRUE(fs::is_directory(root / "platform" / "ui")) << root;
    const Scan scan = ScanTree(root);
    ASSERT_GT(scan.files, 0);
    ASSERT_GT(scan.includes, 0);
    EXPECT_TRUE(scan.offences.empty()) << Lines(scan.offences);
}

TEST(LayeringTest, AScanReportsEveryOffendingIncludeWithItsLine) {
    // The process id keeps test runs going on at the same time out of each other's folder. The
    // folder is still removed first, as an earlier process with the same id may have left one
    // behind.
    const fs::path root = fs::temp_directory_path() / ("sivarond-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const auto write = [&](const std::string& name, const std::string& text) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    };
    // This header has to exist on disk, because the relative include in Request.cpp is resolved
    // through the file beside it.
    write("screens/recording/StartScreen.h", "#pragma once\n");
    write("platform/ui/View.h", "#pragma once\n");
    write("core/web/Request.cpp",
          "#include \"core/web/Request.h\"\n"
          "#include \"platform/Log.h\"\n"
          "\n"
          "#include \"platform/ui/View.h\"\n"
          "#include <nlohmann/json.hpp>\n"
          "  #  include \"../../screens/recording/StartScreen.h\"\n"
          "// #include \"screens/recording/StartScreen.h\"\n");
    // Qt widgets count as platform/ui, so the second line is an offence although no such file
    // exists in the tree; the include of core on the third is allowed.
    write("recognition/Session.h", "#pragma once\n#include <QtWidgets/QWidget>\n#include \"core/web/Request.h\"\n");
    // Lies outside the scanned folders and must add nothing to the result.
    write("tests/screens/StartScreenTest.cpp", "#include \"screens/recording/StartScreen.h\"\n");

    const Scan scan = ScanTree(root);
    // Removed before the expectation, so a mismatch leaves no folder behind; the scan holds its
    // findings as text.
    fs::remove_all(root);

    // The order follows the list of folders in ScanTree, core before recognition. Only one file
    // per folder offends, so the unspecified order in which a directory is walked cannot change
    // this text.
    EXPECT_EQ(Lines(scan.offences),
              "core/web/Request.cpp:4: includes \"platform/ui/View.h\" (core -> platform/ui)\n"
              "core/web/Request.cpp:6: includes \"../../screens/recording/StartScreen.h\" (core -> screens)\n"
              "recognition/Session.h:2: includes \"QtWidgets/QWidget\" (recognition -> platform/ui)\n");
}

// One row per arrow worth stating: what each layer may and may not see.
TEST(LayerRulesTest, AllowsOnlyArrowsDownwardsAndPlatformUiToScreensAndApp) {
    struct Case {
        const char* source;
        const char* include;
        bool allowed;
    };
    // Plain strings that are never opened, so a row may name a header that does not exist. Tests,
    // tools and bench may include app or screens, while the core and app rows show that the layers
    // may not include tests or bench in return.
    const Case cases[] = {
        {"platform/dispatch/Timer.cpp", "platform/Platform.h", true},
        {"platform/dispatch/Timer.cpp", "platform/ui/Window.h", false},
        {"platform/Files.cpp", "core/support/Log.h", false},
        {"platform/ui/Window.cpp", "platform/dispatch/MainThread.h", true},
        {"platform/ui/Window.cpp", "platform/ui/ViewController.h", true},
        {"platform/ui/Window.cpp", "QtWidgets/QWidget", true},
        {"platform/ui/Window.cpp", "screens/RegisterScreens.h", false},
        {"core/web/WebRequestHelper.cpp", "platform/net/HttpClient.h", true},
        {"core/web/WebRequestHelper.cpp", "core/support/Log.h", true},
        {"core/web/WebRequestHelper.cpp", "platform/ui/View.h", false},
        {"core/web/WebRequestHelper.cpp", "QtWidgets/QWidget", false},
        {"core/web/WebRequestHelper.cpp", "recognition/RecognitionState.h", false},
        {"core/web/WebRequestHelper.cpp", "tests/support/TestRecognitionService.h", false},
        {"core/web/WebRequestHelper.cpp", "nlohmann/json.hpp", true},
        {"recognition/RecognitionState.cpp", "core/web/WebRequestHelper.h", true},
        {"recognition/RecognitionState.cpp", "platform/Files.h", true},
        {"recognition/RecognitionState.cpp", "platform/ui/AlertView.h", false},
        {"recognition/RecognitionState.cpp", "screens/recording/IntroSceneViewController.h", false},
        {"screens/recording/IntroSceneViewController.h", "platform/ui/Button.h", true},
        {"screens/recording/IntroSceneViewController.h", "recognition/RecognitionState.h", true},
        {"screens/recording/IntroSceneViewController.h", "screens/CallBackUIViewController.h", true},
        {"screens/recording/IntroSceneViewController.h", "app/AppDelegate.h", false},
        {"screens/recording/IntroSceneViewController.h", "QtUiTools/QUiLoader", true},
        {"app/Application.cpp", "screens/RegisterScreens.h", true},
        {"app/Application.cpp", "platform/ui/Window.h", true},
        {"app/Application.cpp", "bench/Anything.h", false},
        {"tests/app/AppDelegateTest.cpp", "app/AppDelegate.h", true},
        {"tools/make_intro_pictures.cpp", "app/AppDelegate.h", true},
        {"bench/startup_bench.cpp", "screens/RegisterScreens.h", true},
    };
    for (const auto& c : cases) {
        // Names the failing row, since the expectation itself shows just two booleans.
        SCOPED_TRACE(std::string(c.source) + " includes " + c.include);
        EXPECT_EQ(LayerRules::Allows(LayerRules::LayerOf(c.source), LayerRules::LayerOfInclude(c.include)), c.allowed);
    }
}

TEST(LayerRulesTest, ReadsTheHeaderOfIncludeLinesOnly) {
    // No value means the line is not an include with a readable header name. That covers comments,
    // other directives that merely contain the word, an empty or unclosed name, and a macro in
    // place of the name.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"#include \"core/web/X.h\"", "core/web/X.h"},
        {"  #  include <QtWidgets/QWidget>  // why", "QtWidgets/QWidget"},
        {"#\tinclude\t\"a.h\"", "a.h"},
        {"// #include \"screens/X.h\"", std::nullopt},
        {"#include_next <x.h>", std::nullopt},
        {"#define include \"x.h\"", std::nullopt},
        {"#include \"\"", std::nullopt},
        {"#include \"unterminated.h", std::nullopt},
        {"#include MACRO", std::nullopt},
    };
    for (const auto& [line, header] : cases) EXPECT_EQ(LayerRules::IncludedHeader(line), header) << line;
}

}  // namespace

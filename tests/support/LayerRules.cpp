/*
 * Decides whether a source file in one layer may include a given header. IncludedHeader takes the
 * header's path from a line of code, LayerOfInclude and LayerOf turn paths into layers, and Allows
 * looks the pair up in kAllowed. The checks work on text alone: no file is opened and no relative
 * path is resolved.
 */
#include "support/LayerRules.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace testing_support {

namespace {

using Layer = LayerRules::Layer;

// Every arrow a checked layer may draw; includes of anything not ours are always allowed.
constexpr std::pair<Layer, Layer> kAllowed[] = {
    {Layer::Platform, Layer::Platform},

    {Layer::PlatformUi, Layer::PlatformUi},
    {Layer::PlatformUi, Layer::Platform},

    {Layer::Core, Layer::Core},
    {Layer::Core, Layer::Platform},

    {Layer::Recognition, Layer::Recognition},
    {Layer::Recognition, Layer::Core},
    {Layer::Recognition, Layer::Platform},

    {Layer::Screens, Layer::Screens},
    {Layer::Screens, Layer::Recognition},
    {Layer::Screens, Layer::Core},
    {Layer::Screens, Layer::Platform},
    {Layer::Screens, Layer::PlatformUi},

    {Layer::App, Layer::App},
    {Layer::App, Layer::Screens},
    {Layer::App, Layer::Recognition},
    {Layer::App, Layer::Core},
    {Layer::App, Layer::Platform},
    {Layer::App, Layer::PlatformUi},
};

// Qt modules that only platform/ui may use.
constexpr std::string_view kWidgetModules[] = {"QtWidgets", "QtUiTools"};

// Without a slash, find gives npos and the whole path comes back, which is how LayerOf knows a
// file at the root.
std::string_view FirstFolder(std::string_view path) { return path.substr(0, path.find('/')); }

}  // namespace

LayerRules::Layer LayerRules::LayerOf(std::string_view path) {
    while (path.starts_with("./")) path.remove_prefix(2);
    const std::string_view top = FirstFolder(path);
    if (top == path) return Layer::Outside;  // a file at the root is no layer's
    // The + 1 skips the slash, which must be there because top differs from path.
    // platform/ui/View.h gives PlatformUi, while platform/Platform.h leaves Platform.h as the next
    // part and gives Platform.
    if (top == "platform") return FirstFolder(path.substr(top.size() + 1)) == "ui" ? Layer::PlatformUi : Layer::Platform;
    if (top == "core") return Layer::Core;
    if (top == "recognition") return Layer::Recognition;
    if (top == "screens") return Layer::Screens;
    if (top == "app") return Layer::App;
    if (top == "tests") return Layer::Tests;
    if (top == "bench") return Layer::Bench;
    if (top == "tools") return Layer::Tools;
    return Layer::Outside;
}

LayerRules::Layer LayerRules::LayerOfInclude(std::string_view include) {
    const std::string_view top = FirstFolder(include);
    // Widget modules count as platform/ui, so among checked layers only those with a pair to
    // PlatformUi may include them. Both QtWidgets and QtWidgets/QLabel match; QLabel alone goes on
    // to LayerOf and is Outside.
    if (std::find(std::begin(kWidgetModules), std::end(kWidgetModules), top) != std::end(kWidgetModules))
        return Layer::PlatformUi;
    return LayerOf(include);
}

bool LayerRules::Checked(Layer layer) {
    return layer != Layer::Tests && layer != Layer::Bench && layer != Layer::Tools && layer != Layer::Outside;
}

bool LayerRules::Allows(Layer from, Layer to) {
    // Tests, bench and tools may include anything, but a checked layer may not include them: App
    // to Tests has no pair in kAllowed and is refused.
    if (!Checked(from) || to == Layer::Outside) return true;
    return std::find(std::begin(kAllowed), std::end(kAllowed), std::pair(from, to)) != std::end(kAllowed);
}

std::string_view LayerRules::Name(Layer layer) {
    switch (layer) {
        case Layer::Platform: return "platform";
        case Layer::PlatformUi: return "platform/ui";
        case Layer::Core: return "core";
        case Layer::Recognition: return "recognition";
        case Layer::Screens: return "screens";
        case Layer::App: return "app";
        case Layer::Tests: return "tests";
        case Layer::Bench: return "bench";
        case Layer::Tools: return "tools";
        case Layer::Outside: break;
    }
    return "outside";
}

std::optional<std::string> LayerRules::IncludedHeader(std::string_view line) {
    const auto skipBlanks = [&] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skipBlanks();
    if (!line.starts_with('#')) return std::nullopt;
    line.remove_prefix(1);
    skipBlanks();
    if (!line.starts_with("include")) return std::nullopt;
    line.remove_prefix(std::string_view("include").size());
    skipBlanks();
    // A macro name after include, or an include_next, ends here with no header.
    if (line.empty() || (line.front() != '"' && line.front() != '<')) return std::nullopt;
    const char close = line.front() == '"' ? '"' : '>';
    line.remove_prefix(1);
    const auto end = line.find(close);
    if (end == std::string_view::npos || end == 0) return std::nullopt;
    // Copied, because the view points into the caller's line.
    return std::string(line.substr(0, end));
}

}  // namespace testing_support

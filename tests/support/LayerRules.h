#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

// The layers of the source tree and the includes allowed between them: each
// layer sees itself and the layers below; platform/ui sits beside the rest of
// platform and is seen by screens and app alone. Paths are relative to the
// source root, with '/' between folders.
class LayerRules {
public:
    enum class Layer { Platform, PlatformUi, Core, Recognition, Screens, App, Tests, Bench, Tools, Outside };

    // The layer a source or header belongs to by its path; Outside for
    // anything that is not ours (std, Qt, libraries).
    static Layer LayerOf(std::string_view path);
    // The layer an include names: a path as above, or Qt Widgets (which
    // belongs to platform/ui).
    static Layer LayerOfInclude(std::string_view include);

    // Whether sources of `layer` are held to the rules (tests, bench and tools are not).
    static bool Checked(Layer layer);
    static bool Allows(Layer from, Layer to);
    static std::string_view Name(Layer layer);

    // The header named by an #include line, or none for any other line.
    static std::optional<std::string> IncludedHeader(std::string_view line);
};

}  // namespace testing_support

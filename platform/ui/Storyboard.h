#pragma once

#include "platform/ui/Scene.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

class QWidget;

namespace platform::ui {

class LayoutLoader;
class ViewController;

// The app's screens and the ways between them, read from a JSON file:
//   { "initialScene": id,
//     "scenes": [ { "identifier", "class", "layout" (a .ui file beside the
//                   storyboard), "title",
//                   "actions": [ { "widget", "signal" (default "clicked"), "handler" } ],
//                   "segues": [ { "identifier", "kind": "present"|"push"|"unwind",
//                                 "destination" (scene), "trigger" (widget), "animated",
//                                 "action" (unwind: handler of the destination) } ] },
//                 { "identifier", "navigationRoot" (scene), "navigationBarHidden" } ] }
// Everything a scene names is checked against the registered classes and the
// layouts when the file loads.
class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    static constexpr const char* kMainFileName = "Main.storyboard.json";
    static constexpr const char* kDefaultSignal = "clicked";

    // Throws StoryboardError naming the scene and the missing or faulty item.
    static std::shared_ptr<Storyboard> Load(const std::filesystem::path& file);
    ~Storyboard();

    // A new screen for the scene; StoryboardError when there is no such scene.
    std::shared_ptr<ViewController> InstantiateViewController(const std::string& identifier) const;
    std::shared_ptr<ViewController> InstantiateInitialViewController() const;

    const Scene* FindScene(const std::string& identifier) const;
    const std::string& InitialSceneIdentifier() const { return initial_; }

    // Builds the scene's layout and wires it to `screen`: outlets, actions and segue triggers.
    std::unique_ptr<QWidget> LoadView(ViewController& screen, const Scene& scene) const;

private:
    explicit Storyboard(std::filesystem::path folder);
    void Parse(const std::filesystem::path& file);
    void Check();
    void CheckLayout(Scene& scene);

    std::filesystem::path folder_;
    std::string initial_;
    std::map<std::string, Scene> scenes_;
    std::unique_ptr<LayoutLoader> loader_;
};

}  // namespace platform::ui

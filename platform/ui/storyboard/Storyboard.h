#pragma once

#include "platform/ui/storyboard/CellLayout.h"
#include "platform/ui/storyboard/Scene.h"
#include "platform/ui/storyboard/StoryboardError.h"

#include <QMetaObject>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace platform::ui {

class LayoutLoader;
class TableViewCell;
class ViewController;

// The app's screens and the ways between them, read from a JSON file:
//   { "initialScene": id,
//     "scenes": [ { "identifier", "class", "layout" (a .ui file beside the
//                   storyboard), "title",
//                   "actions": [ { "widget", "signal" (default "clicked"), "handler" } ],
//                   "segues": [ { "identifier", "kind": "present"|"push"|"unwind",
//                                 "destination" (scene), "trigger" (widget), "animated",
//                                 "action" (unwind: handler of the destination) } ] },
//                 { "identifier", "navigationRoot" (scene), "navigationBarHidden" } ],
//   "cells": [ { "identifier" (reuse identifier), "class" (a registered cell class),
//                "layout", "actions": [ as for scenes ] } ] }
// Everything a scene or cell names is checked against the registered classes
// and the layouts: when the file loads, or, for the layouts, when they are
// first built (Checks).
class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    static constexpr const char* kMainFileName = "Main.storyboard.json";
    static constexpr const char* kDefaultSignal = "clicked";

    // What Load checks. Whole: every scene and cell with its layout (a test of
    // the app's storyboard does this). ShownScenes: all but the layouts, and
    // each scene's or cell's layout when it is first built, so that a launch
    // reads only the layouts it shows.
    enum class Checks { Whole, ShownScenes };

    // Throws StoryboardError naming the scene and the missing or faulty item.
    static std::shared_ptr<Storyboard> Load(const std::filesystem::path& file, Checks checks = Checks::Whole);
    ~Storyboard();

    // A new screen for the scene; StoryboardError when there is no such scene.
    std::shared_ptr<ViewController> InstantiateViewController(const std::string& identifier) const;
    std::shared_ptr<ViewController> InstantiateInitialViewController() const;

    const Scene* FindScene(const std::string& identifier) const;
    const std::string& InitialSceneIdentifier() const { return initial_; }

    // Builds the scene's layout and wires it to `screen`: outlets, actions and segue triggers.
    std::unique_ptr<QWidget> LoadView(ViewController& screen, const Scene& scene) const;

    // A new table cell from the cell layout of that reuse identifier, its
    // outlets and actions wired; StoryboardError when there is none.
    std::unique_ptr<TableViewCell> InstantiateCell(const std::string& identifier) const;

private:
    explicit Storyboard(std::filesystem::path folder);
    void Parse(const std::filesystem::path& file);
    void Check();
    // `built`: the layout already built, whose widgets tell their classes; else
    // a throwaway widget of each class does.
    void CheckLayout(const Scene& scene, const QWidget* built = nullptr) const;
    void CheckCell(CellLayout& cell);
    void CheckCellLayout(const CellLayout& cell, const QWidget* built = nullptr) const;

    using ErrorMaker = std::function<StoryboardError(const std::string& item, const std::string& problem)>;
    // The widgets of `layout` by name, checked against the class's outlets
    // and the actions wired to its handlers; `error` makes what is thrown.
    std::map<std::string, const QMetaObject*> CheckWidgets(const std::string& layout, const std::string& className,
                                                           const std::vector<OutletBinding>& outlets,
                                                           const std::vector<ActionBinding>& handlers,
                                                           const std::vector<Scene::ActionWiring>& actions,
                                                           const ErrorMaker& error, const QWidget* built) const;
    using LayoutCheck = std::function<void(const QWidget& built)>;
    // With Checks::ShownScenes, `check` wrapped to run on the first build of a
    // scene's or cell's layout only; else none.
    LayoutCheck CheckOnFirstBuild(const void* sceneOrCell, LayoutCheck check) const;
    // Builds `layout`, hands it to `check` when there is one, and wires its
    // outlets and actions to `owner` (a screen or cell).
    std::unique_ptr<QWidget> BuildLayout(QObject& owner, const std::string& layout,
                                         const std::vector<OutletBinding>& outlets,
                                         const std::vector<ActionBinding>& handlers,
                                         const std::vector<Scene::ActionWiring>& actions, const ErrorMaker& error,
                                         const LayoutCheck& check) const;

    std::filesystem::path folder_;
    std::string initial_;
    std::map<std::string, Scene> scenes_;
    std::map<std::string, CellLayout> cells_;  // by reuse identifier
    std::unique_ptr<LayoutLoader> loader_;
    Checks checks_ = Checks::Whole;
    mutable std::set<const void*> checkedLayouts_;  // scenes and cells, with Checks::ShownScenes
};

}  // namespace platform::ui

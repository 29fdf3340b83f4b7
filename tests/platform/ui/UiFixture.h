/*
 * Gives UI tests a small app to drive: a screen class, a layout, a storyboard that links four
 * scenes, and a fixture that puts the layout on disk and registers the class. A test passes
 * TestStoryboard(), or JSON of its own, to UiTest::Load, which writes it beside the layout and
 * loads it from there. The screens append to the one list behind Events(), so a test can check the
 * order of calls across screens. That list and the class registry outlive a test, so the fixture's
 * constructor clears both.
 */
#pragma once

#include "platform/dispatch/MainThread.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/storyboard/ClassRegistry.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/storyboard/Segue.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/views/View.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace uitest {

namespace ui = platform::ui;

// What the test screens did, in order, as "<scene>.<what>".
inline std::vector<std::string>& Events() {
    // A static in an inline function is one object for the whole program, so test files that
    // include this header share the list.
    static std::vector<std::string> events;
    return events;
}

// A screen with one outlet of each kind, an action and an unwind action,
// that records its life cycle.
class TestScreen : public ui::ViewController {
public:
    // Null until the storyboard's widgets are bound through OutletTable.
    std::unique_ptr<ui::Button> button;
    std::unique_ptr<ui::Label> label;
    std::unique_ptr<ui::ImageView> picture;
    std::unique_ptr<ui::View> panel;

    // Taken once, in ViewDidLoad: true only if all four outlets were set by then. Outlets bound
    // later do not change it.
    bool outletsWiredAtLoad = false;
    // Not owned. Null until ButtonAction has run.
    QObject* lastSender = nullptr;

    void Record(const std::string& what) { Events().push_back(SceneIdentifier() + "." + what); }

    void ViewDidLoad() override {
        outletsWiredAtLoad = button && label && picture && panel;
        Record("ViewDidLoad");
    }
    void ViewWillAppear(bool) override { Record("ViewWillAppear"); }
    void ViewDidAppear(bool) override { Record("ViewDidAppear"); }
    void ViewWillDisappear(bool) override { Record("ViewWillDisappear"); }
    void ViewDidDisappear(bool) override { Record("ViewDidDisappear"); }
    // Scene A going to B by "show" gives "A.PrepareForSegue show to B".
    void PrepareForSegue(ui::Segue& segue, QObject*) override {
        auto* destination = segue.DestinationViewController();
        // " (loaded)" marks a destination whose view existed before the segue was prepared. An
        // unwind goes back to an earlier screen, where a loaded view says nothing, so it is left
        // out there.
        Record("PrepareForSegue " + segue.Identifier() + " to " + destination->SceneIdentifier() +
               (destination->IsViewLoaded() && segue.Kind() != ui::SegueKind::Unwind ? " (loaded)" : ""));
    }

    void ButtonAction(QObject* sender) {
        lastSender = sender;
        Record("ButtonAction");
    }
    // Recorded under the screen that is returned to: "A.UnwindHere from B".
    void UnwindHere(ui::Segue& segue) { Record("UnwindHere from " + segue.SourceViewController()->SceneIdentifier()); }

    // The names are the widget names in kScreenLayout; rename both together.
    static std::vector<ui::OutletBinding> OutletTable() {
        return {ui::Outlet("button", &TestScreen::button), ui::Outlet("label", &TestScreen::label),
                ui::Outlet("picture", &TestScreen::picture), ui::Outlet("panel", &TestScreen::panel)};
    }
    // The storyboard refers to these names in "handler" and "action".
    static std::vector<ui::ActionBinding> ActionTable() {
        return {ui::Action("ButtonAction", &TestScreen::ButtonAction),
                ui::UnwindAction("UnwindHere", &TestScreen::UnwindHere)};
    }
};

// Shared by scenes A, B and C. The "next" button has no outlet, as it only serves as the trigger
// of A's "show" segue.
inline constexpr const char* kScreenLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QWidget" name="root">
  <widget class="QPushButton" name="button"><property name="text"><string>Go</string></property></widget>
  <widget class="QLabel" name="label">
   <property name="text"><string>Hello</string></property>
   <property name="textColor" stdset="0"><color><red>255</red><green>0</green><blue>0</blue></color></property>
  </widget>
  <widget class="ImageWidget" name="picture"/>
  <widget class="QFrame" name="panel">
   <property name="geometry"><rect><x>10</x><y>20</y><width>100</width><height>40</height></rect></property>
   <property name="alpha" stdset="0"><double>0.5</double></property>
  </widget>
  <widget class="QPushButton" name="next"/>
 </widget>
</ui>
)";

// Four scenes: A (in a navigation controller) presents B and pushes C; B
// unwinds to A; C presents B and unwinds to A.
inline nlohmann::json TestStoryboard() {
    // "show" occurs in both A and C, so a segue identifier is unique only within its scene. B's
    // unwind names its action and C's does not, which covers both forms.
    return nlohmann::json::parse(R"({
      "initialScene": "Nav",
      "scenes": [
        { "identifier": "Nav", "navigationRoot": "A" },
        { "identifier": "A", "class": "TestScreen", "layout": "Screen.ui", "title": "First",
          "actions": [ { "widget": "button", "handler": "ButtonAction" } ],
          "segues": [
            { "identifier": "show", "kind": "present", "destination": "B", "trigger": "next", "animated": false },
            { "identifier": "open", "kind": "push", "destination": "C", "animated": false } ] },
        { "identifier": "B", "class": "TestScreen", "layout": "Screen.ui",
          "segues": [ { "identifier": "back", "kind": "unwind", "destination": "A", "action": "UnwindHere",
                        "animated": false } ] },
        { "identifier": "C", "class": "TestScreen", "layout": "Screen.ui", "title": "Second",
          "segues": [
            { "identifier": "show", "kind": "present", "destination": "B", "animated": false },
            { "identifier": "home", "kind": "unwind", "destination": "A", "animated": false } ] }
      ]
    })");
}

// A temporary folder with the test layout, and the test screen class registered.
class UiTest : public testing::Test {
protected:
    UiTest() {
        // The process id keeps parallel test runs apart, the counter the fixtures within one run.
        static std::atomic<int> counter{0};
        folder_ = std::filesystem::temp_directory_path() /
                  ("sivarond-ui-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(folder_);
        Write("Screen.ui", kScreenLayout);
        ui::ClassRegistry::ResetForTest();
        ui::ClassRegistry::Instance().Register<TestScreen>("TestScreen");
        Events().clear();
    }
    ~UiTest() override {
        platform::dispatch::MainThread::RunPending();  // screens released after a dismissal
        ui::ClassRegistry::ResetForTest();
        // With an error code a failed removal is ignored; an exception leaving a destructor would
        // end the program.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // a loader opens the file. An existing file is replaced.
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder_ / name) << text; }

    // Each call overwrites the same file, in the folder where the scenes' "Screen.ui" lies.
    std::shared_ptr<ui::Storyboard> Load(const nlohmann::json& storyboard) {
        Write("Test.storyboard.json", storyboard.dump(2));
        return ui::Storyboard::Load(folder_ / "Test.storyboard.json");
    }

    std::filesystem::path folder_;
};

}  // namespace uitest

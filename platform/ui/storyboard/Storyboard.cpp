/*
 * Turns a storyboard JSON file into screens and table cells whose widgets are wired to handlers,
 * outlets and segues. Load parses the text into scenes_ and cells_, then Check resolves their
 * class names through the registry and tests the references between them. Later calls only read
 * those maps: a screen is created first and gets its view through LoadView, while a cell is
 * created and filled in one call. Both go through BuildLayout, which builds the widget tree and
 * binds it to its owner. Layouts are compared with their classes by CheckWidgets, either during
 * Load or on the first build, depending on checks_.
 */
#include "platform/ui/storyboard/Storyboard.h"

#include "platform/ui/storyboard/ActionRelay.h"
#include "platform/ui/storyboard/ClassRegistry.h"
#include "platform/ui/storyboard/LayoutLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/storyboard/StoryboardError.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/TableWidget.h"
#include "platform/ui/ViewController.h"

#include <nlohmann/json.hpp>

#include <QWidget>

#include <algorithm>
#include <fstream>
#include <set>

namespace platform::ui {

namespace {

// Used both when a segue trigger is checked and when it is connected, so the two steps agree on
// the signal.
constexpr const char* kTriggerSignal = "clicked";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The widget of a built layout named `name`: its root or one inside it.
QWidget* FindWidget(const QWidget& root, const std::string& name) {
    // findChild looks only below the object it is called on, so the root's own name has to be
    // compared first. It returns a mutable widget even from a const parent; the root needs the
    // const_cast to match that.
    const QString qname = QString::fromStdString(name);
    if (root.objectName() == qname) return const_cast<QWidget*>(&root);
    return root.findChild<QWidget*>(qname);
}

// An absent member and a JSON null both give an empty text, so callers test for empty to find out
// that a required member is missing. A value of another type is an error instead: "title": 5
// throws with "title" as the item.
std::string TextMember(const nlohmann::json& object, const char* key, const std::string& scene) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) throw StoryboardError(scene, key, std::string("member ") + Quoted(key) + " is not a text");
    return it->get<std::string>();
}

// The fallback covers an absent or null member only. Text such as "true" is refused, not
// converted.
bool BoolMember(const nlohmann::json& object, const char* key, bool fallback, const std::string& scene) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) throw StoryboardError(scene, key, std::string("member ") + Quoted(key) + " is not true or false");
    return it->get<bool>();
}

// Returns a reference into `object`, which must therefore outlive the loop over the result. The
// shared empty array is static so that the reference stays valid when the member is absent or
// null.
const nlohmann::json& ArrayMember(const nlohmann::json& object, const char* key, const std::string& scene) {
    static const nlohmann::json empty = nlohmann::json::array();
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return empty;
    if (!it->is_array()) throw StoryboardError(scene, key, std::string("member ") + Quoted(key) + " is not a list");
    return *it;
}

// Serves scenes and cells alike; `scene` is empty for a cell. An entry that is not a JSON object
// yields no members, since find then returns end, and so fails the test for a widget and a
// handler.
std::vector<Scene::ActionWiring> ParseActions(const nlohmann::json& item, const std::string& scene) {
    std::vector<Scene::ActionWiring> actions;
    for (const auto& a : ArrayMember(item, "actions", scene)) {
        Scene::ActionWiring action{TextMember(a, "widget", scene), TextMember(a, "signal", scene),
                                   TextMember(a, "handler", scene)};
        // Filled in before the action is stored, so later steps need no default of their own. An
        // entry with widget "save" and handler "OnSave" becomes save, clicked, OnSave.
        if (action.Signal.empty()) action.Signal = Storyboard::kDefaultSignal;
        // The error's item is whichever of the two names is present, to help find the entry; it is
        // empty when both are missing.
        if (action.Widget.empty() || action.Handler.empty())
            throw StoryboardError(scene, action.Handler.empty() ? action.Widget : action.Handler,
                                  "an action needs a widget and a handler");
        actions.push_back(std::move(action));
    }
    return actions;
}

// Errors about a cell layout name the cell in the message; the scene stays empty.
StoryboardError CellError(const std::string& cell, const std::string& item, const std::string& problem) {
    // With an empty scene the final text reads, for a cell "row" without a class: storyboard: cell
    // "row": the cell names no class.
    return StoryboardError("", item, "cell " + Quoted(cell) + ": " + problem);
}

// The match is exact, so "Push" is refused. A missing kind arrives here as an empty text and is
// refused too, which means the default in SegueLink never stands in for it.
SegueKind ParseKind(const std::string& kind, const std::string& scene, const std::string& segue) {
    if (kind == "present") return SegueKind::Present;
    if (kind == "push") return SegueKind::Push;
    if (kind == "unwind") return SegueKind::Unwind;
    throw StoryboardError(scene, segue, "segue " + Quoted(segue) + " has the unknown kind " + Quoted(kind));
}

}  // namespace

// loader_ is built from folder_, which works because the class declares folder_ first and members
// are initialized in that order.
Storyboard::Storyboard(std::filesystem::path folder)
    : folder_(std::move(folder)), loader_(std::make_unique<LayoutLoader>(folder_)) {}

// Defined here because the header only forward-declares LayoutLoader, and the unique_ptr needs the
// complete type to delete it.
Storyboard::~Storyboard() = default;

// The constructor is private, so make_shared cannot reach it. The object must be owned by a
// shared_ptr, since screens and tables later take references to it from itself. checks_ has to be
// set before Check, which reads it to decide whether layouts are opened now.
std::shared_ptr<Storyboard> Storyboard::Load(const std::filesystem::path& file, Checks checks) {
    std::shared_ptr<Storyboard> storyboard(new Storyboard(file.parent_path()));
    storyboard->checks_ = checks;
    storyboard->Parse(file);
    storyboard->Check();
    return storyboard;
}

// Reads the structure only: required identifiers, member types, duplicates and segue kinds. Names
// that point elsewhere are left to Check, because a scene may refer to one that comes later in the
// file.
void Storyboard::Parse(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    std::ifstream in(file);
    if (!in) throw StoryboardError("", name, "cannot read " + file.string());
    nlohmann::json root;
    try {
        // Parser failures are rethrown as StoryboardError, so a caller of Load handles malformed
        // JSON like the other storyboard faults.
        root = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw StoryboardError("", name, name + " is not valid JSON: " + e.what());
    }
    if (!root.is_object()) throw StoryboardError("", name, name + " is not a JSON object");

    initial_ = TextMember(root, "initialScene", "");
    for (const auto& item : ArrayMember(root, "scenes", "")) {
        if (!item.is_object()) throw StoryboardError("", "scenes", "a scene is not a JSON object");
        Scene scene;
        scene.Identifier = TextMember(item, "identifier", "");
        if (scene.Identifier.empty()) throw StoryboardError("", "identifier", "a scene has no identifier");
        // A reference into `scene`, used for error messages until the scene is stored at the end
        // of the loop body.
        const std::string& id = scene.Identifier;
        if (scenes_.count(id)) throw StoryboardError(id, id, "the identifier is used twice");
        scene.ClassName = TextMember(item, "class", id);
        scene.Layout = TextMember(item, "layout", id);
        scene.Title = TextMember(item, "title", id);
        scene.NavigationRoot = TextMember(item, "navigationRoot", id);
        scene.NavigationBarHidden = BoolMember(item, "navigationBarHidden", false, id);
        scene.Actions = ParseActions(item, id);
        for (const auto& s : ArrayMember(item, "segues", id)) {
            Scene::SegueLink segue;
            segue.Identifier = TextMember(s, "identifier", id);
            if (segue.Identifier.empty()) throw StoryboardError(id, "identifier", "a segue has no identifier");
            // Segue identifiers need to be unique within their scene only; two scenes may each
            // have a segue "back". The lookup sees just the segues parsed so far, hence it runs
            // before this one is added.
            if (scene.FindSegue(segue.Identifier))
                throw StoryboardError(id, segue.Identifier, "segue " + Quoted(segue.Identifier) + " is defined twice");
            segue.Kind = ParseKind(TextMember(s, "kind", id), id, segue.Identifier);
            segue.Destination = TextMember(s, "destination", id);
            segue.Trigger = TextMember(s, "trigger", id);
            segue.Action = TextMember(s, "action", id);
            segue.Animated = BoolMember(s, "animated", true, id);
            scene.Segues.push_back(std::move(segue));
        }
        // `id` refers to text inside the scene being moved. The map's pair initializes its key
        // first, so the key is copied before the move takes the scene's contents.
        scenes_.emplace(id, std::move(scene));
    }
    for (const auto& item : ArrayMember(root, "cells", "")) {
        if (!item.is_object()) throw StoryboardError("", "cells", "a cell is not a JSON object");
        CellLayout cell;
        cell.Identifier = TextMember(item, "identifier", "");
        if (cell.Identifier.empty()) throw StoryboardError("", "identifier", "a cell has no reuse identifier");
        const std::string& id = cell.Identifier;
        // Cells have their own map, so a cell may share its identifier with a scene.
        if (cells_.count(id)) throw CellError(id, id, "the reuse identifier is used twice");
        cell.ClassName = TextMember(item, "class", "");
        cell.Layout = TextMember(item, "layout", "");
        cell.Actions = ParseActions(item, "");
        cells_.emplace(id, std::move(cell));
    }
}

// Fills in the Class of scenes and cells as well as checking them, so it must run before anything
// is instantiated. The first fault found throws and ends the load.
void Storyboard::Check() {
    if (initial_.empty()) throw StoryboardError("", "initialScene", "no initial scene");
    if (!scenes_.count(initial_))
        throw StoryboardError(initial_, initial_, "the initial scene " + Quoted(initial_) + " does not exist");

    for (auto& [id, scene] : scenes_) {
        // A navigation scene needs only an existing root that is not itself a navigation scene.
        // That rule also keeps InstantiateViewController from recursing more than one level. No
        // class is looked up for it, so its Class stays empty.
        if (scene.IsNavigation()) {
            auto root = scenes_.find(scene.NavigationRoot);
            if (root == scenes_.end())
                throw StoryboardError(id, scene.NavigationRoot,
                                      "navigation root scene " + Quoted(scene.NavigationRoot) + " does not exist");
            if (root->second.IsNavigation())
                throw StoryboardError(id, scene.NavigationRoot, "a navigation root cannot be a navigation scene");
            continue;
        }
        if (scene.ClassName.empty()) throw StoryboardError(id, "class", "the scene names no class");
        auto info = ClassRegistry::Instance().Find(scene.ClassName);
        if (!info)
            throw StoryboardError(id, scene.ClassName, "class " + Quoted(scene.ClassName) + " is not registered");
        // Must come before CheckLayout, which reads the outlets and handlers from scene.Class.
        scene.Class = std::move(*info);
        if (checks_ == Checks::Whole) CheckLayout(scene);
    }

    for (auto& [id, cell] : cells_) CheckCell(cell);

    // Segues, once every scene's class is known.
    for (auto& [id, scene] : scenes_) {
        // A separate pass is needed because an unwind action is looked up in the destination's
        // class. In one pass, a scene "a" unwinding to "b" would find b's Class still empty, as
        // the map visits "a" first.
        for (const auto& segue : scene.Segues) {
            auto destination = scenes_.find(segue.Destination);
            if (destination == scenes_.end())
                throw StoryboardError(id, segue.Destination,
                                      "segue " + Quoted(segue.Identifier) + " leads to the missing scene " +
                                          Quoted(segue.Destination));
            if (segue.Kind != SegueKind::Unwind && !segue.Action.empty())
                throw StoryboardError(id, segue.Action, "only an unwind segue can name an action");
            if (!segue.Action.empty()) {
                const ActionBinding* action = destination->second.Class.FindAction(segue.Action);
                // A handler has separate Invoke and Unwind forms. An unwind segue needs the
                // second; a handler with only Invoke is refused here, though it would do for a
                // widget action.
                if (!action || !action->Unwind)
                    throw StoryboardError(id, segue.Action,
                                          "unwind action " + Quoted(segue.Action) + " of segue " +
                                              Quoted(segue.Identifier) + " is not a handler of class " +
                                              Quoted(destination->second.ClassName));
            }
        }
    }
}

// Checks outlets and actions through CheckWidgets, then uses the returned widget classes to test
// the segue triggers, which cells do not have.
void Storyboard::CheckLayout(const Scene& scene, const QWidget* built) const {
    const std::string& id = scene.Identifier;
    const auto widgets = CheckWidgets(
        scene.Layout, scene.ClassName, scene.Class.Outlets, scene.Class.Actions, scene.Actions,
        [&](const std::string& item, const std::string& problem) { return StoryboardError(id, item, problem); }, built);
    const std::string in = scene.Layout.empty() ? " (the scene has no layout)" : " in layout " + Quoted(scene.Layout);
    for (const auto& segue : scene.Segues) {
        // A segue without a trigger has no widget to check; LoadView skips it in the same way.
        if (segue.Trigger.empty()) continue;
        auto trigger = widgets.find(segue.Trigger);
        if (trigger == widgets.end())
            throw StoryboardError(id, segue.Trigger, "segue trigger " + Quoted(segue.Trigger) + " does not exist" + in);
        if (!ActionRelay::HasSignal(*trigger->second, kTriggerSignal))
            throw StoryboardError(id, segue.Trigger, "segue trigger " + Quoted(segue.Trigger) + " cannot be clicked");
    }
}

// Resolves the cell's class first, since the layout check compares against its outlets and
// handlers. Unlike a scene, a cell must name a layout.
void Storyboard::CheckCell(CellLayout& cell) {
    const std::string& id = cell.Identifier;
    if (cell.ClassName.empty()) throw CellError(id, "class", "the cell names no class");
    auto info = ClassRegistry::Instance().FindCell(cell.ClassName);
    if (!info) throw CellError(id, cell.ClassName, "cell class " + Quoted(cell.ClassName) + " is not registered");
    cell.Class = std::move(*info);
    if (cell.Layout.empty()) throw CellError(id, "layout", "the cell names no layout");
    if (checks_ == Checks::Whole) CheckCellLayout(cell);
}

void Storyboard::CheckCellLayout(const CellLayout& cell, const QWidget* built) const {
    const std::string& id = cell.Identifier;
    CheckWidgets(
        cell.Layout, cell.ClassName, cell.Class.Outlets, cell.Class.Actions, cell.Actions,
        [&](const std::string& item, const std::string& problem) { return CellError(id, item, problem); }, built);
}

// Works on class information, without wiring anything. The list of widgets comes from the layout
// file, not from `built`, so a widget the loader dropped is still noticed. The returned map lets
// the caller test further widgets.
std::map<std::string, const QMetaObject*> Storyboard::CheckWidgets(
    const std::string& layout, const std::string& className, const std::vector<OutletBinding>& outlets,
    const std::vector<ActionBinding>& handlers, const std::vector<Scene::ActionWiring>& actions,
    const ErrorMaker& error, const QWidget* built) const {
    std::map<std::string, std::string> classes;
    if (!layout.empty()) {
        const auto path = folder_ / layout;
        if (!std::filesystem::exists(path)) throw error(layout, "layout " + Quoted(layout) + " does not exist");
        // Whatever the loader throws is turned into the caller's kind of error, so the message
        // tells which scene or cell the layout belongs to.
        try {
            classes = loader_->WidgetClasses(path);
        } catch (const std::exception& e) {
            throw error(layout, e.what());
        }
    }
    // Without a layout `classes` stays empty, so a single outlet or action is enough to fail, and
    // this text explains why.
    const std::string in = layout.empty() ? " (the scene has no layout)" : " in layout " + Quoted(layout);
    // The loader would drop an unknown widget, with everything inside it, and only warn.
    std::map<std::string, const QMetaObject*> widgets;
    for (const auto& [widget, cls] : classes) {
        // A widget missing from the built layout was dropped with an unknown
        // enclosing widget, or is itself of an unknown class: the throwaway tells which.
        const QWidget* made = built ? FindWidget(*built, widget) : nullptr;
        // A widget that was really built reports its own class. Otherwise the loader is asked
        // about the class name from the file, and null means that the name is unknown.
        const QMetaObject* meta = made ? made->metaObject() : loader_->MetaObjectFor(QString::fromStdString(cls));
        if (!meta) throw error(cls, "widget " + Quoted(widget) + " has the unknown class " + Quoted(cls) + in);
        widgets.emplace(widget, meta);
    }

    for (const auto& outlet : outlets) {
        auto widget = widgets.find(outlet.Name);
        if (widget == widgets.end()) throw error(outlet.Name, "outlet " + Quoted(outlet.Name) + " has no widget" + in);
        // The outlet's wrapper type decides what fits. If a Label outlet "name" refuses a
        // QPushButton, the message is: outlet "name" is a QPushButton, not a Label.
        if (!outlet.Accepts(*widget->second))
            throw error(outlet.Name, "outlet " + Quoted(outlet.Name) + " is a " + widget->second->className() +
                                         ", not a " + outlet.Kind);
    }
    for (const auto& action : actions) {
        auto widget = widgets.find(action.Widget);
        if (widget == widgets.end())
            throw error(action.Widget, "action widget " + Quoted(action.Widget) + " does not exist" + in);
        if (!ActionRelay::HasSignal(*widget->second, action.Signal))
            throw error(action.Signal, "widget " + Quoted(action.Widget) + " has no signal " + Quoted(action.Signal));
        auto handler = std::find_if(handlers.begin(), handlers.end(),
                                    [&](const ActionBinding& binding) { return binding.Name == action.Handler; });
        // Being listed by the class is not enough: a handler that has only an unwind form has no
        // Invoke to call from a widget. The end test must come first, as it guards the
        // dereference.
        if (handler == handlers.end() || !handler->Invoke)
            throw error(action.Handler,
                        "action handler " + Quoted(action.Handler) + " is not a handler of class " + Quoted(className));
    }
    return widgets;
}

// The pointer leads into scenes_, whose entries keep their address, so it is good for as long as
// the storyboard lives. Null means no such scene.
const Scene* Storyboard::FindScene(const std::string& identifier) const {
    auto it = scenes_.find(identifier);
    return it == scenes_.end() ? nullptr : &it->second;
}

// Creates the screen and ties it to its scene without building a layout; LoadView does that later.
std::shared_ptr<ViewController> Storyboard::InstantiateViewController(const std::string& identifier) const {
    const Scene* scene = FindScene(identifier);
    if (!scene) throw StoryboardError(identifier, identifier, "there is no scene " + Quoted(identifier));
    std::shared_ptr<ViewController> screen;
    if (scene->IsNavigation()) {
        auto navigation = ViewController::Make<NavigationController>();
        navigation->SetNavigationBarHidden(scene->NavigationBarHidden);
        // The recursive call returns the root screen with its storyboard, scene and title already
        // set, so it is complete before it is pushed.
        navigation->PushViewController(InstantiateViewController(scene->NavigationRoot), false);
        screen = navigation;
    } else {
        screen = scene->Class.Create();
    }
    // Set only after creation, so the screen's constructor cannot use them yet. shared_from_this
    // relies on Load having put the storyboard in a shared_ptr. scene_ is a plain pointer into
    // scenes_.
    screen->storyboard_ = shared_from_this();
    screen->scene_ = scene;
    // An empty title leaves whatever title the screen class gave itself.
    if (!scene->Title.empty()) screen->SetTitle(scene->Title);
    return screen;
}

std::shared_ptr<ViewController> Storyboard::InstantiateInitialViewController() const {
    return InstantiateViewController(initial_);
}

// Segue triggers are connected after BuildLayout has wired the actions, so a button that has both
// gets its action connected first.
std::unique_ptr<QWidget> Storyboard::LoadView(ViewController& screen, const Scene& scene) const {
    const std::string& id = scene.Identifier;
    auto root = BuildLayout(
        screen, scene.Layout, scene.Class.Outlets, scene.Class.Actions, scene.Actions,
        [&](const std::string& item, const std::string& problem) { return StoryboardError(id, item, problem); },
        CheckOnFirstBuild(&scene, [&](const QWidget& built) { CheckLayout(scene, &built); }));
    for (const auto& segue : scene.Segues) {
        if (segue.Trigger.empty()) continue;
        QWidget* widget = FindWidget(*root, segue.Trigger);
        // The identifier is copied into the click handler, but `screen` is held by reference and
        // must outlive the clicks. The widget is passed on to PerformSegue as the sender of the
        // transition.
        if (!widget || !ActionRelay::Connect(widget, kTriggerSignal, "segue " + segue.Identifier,
                                             [&screen, identifier = segue.Identifier, widget] {
                                                 screen.PerformSegue(identifier, widget);
                                             }))
            throw StoryboardError(id, segue.Trigger, "segue trigger " + Quoted(segue.Trigger) + " cannot be wired");
    }
    return root;
}

// The cell object is created before its layout because the outlets are stored in its members.
// Attach comes last, when the content is fully wired; release means that this function no longer
// deletes the content.
std::unique_ptr<TableViewCell> Storyboard::InstantiateCell(const std::string& identifier) const {
    auto it = cells_.find(identifier);
    if (it == cells_.end())
        throw CellError(identifier, identifier,
                        "there is no cell layout with the reuse identifier " + Quoted(identifier));
    const CellLayout& cell = it->second;
    auto made = cell.Class.Create();
    auto content = BuildLayout(
        *made, cell.Layout, cell.Class.Outlets, cell.Class.Actions, cell.Actions,
        [&](const std::string& item, const std::string& problem) { return CellError(identifier, item, problem); },
        CheckOnFirstBuild(&cell, [&](const QWidget& built) { CheckCellLayout(cell, &built); }));
    made->Attach(identifier, content.release());
    return made;
}

// Returns an empty function when the layouts were already checked at load or this one has passed
// before, and BuildLayout then skips the check. The address serves as the key because entries of
// scenes_ and cells_ do not move, and a scene and a cell of the same name remain distinct.
Storyboard::LayoutCheck Storyboard::CheckOnFirstBuild(const void* sceneOrCell, LayoutCheck check) const {
    if (checks_ != Checks::ShownScenes || checkedLayouts_.count(sceneOrCell)) return {};
    return [this, sceneOrCell, check = std::move(check)](const QWidget& built) {
        // The entry is recorded only after the check returns. If it throws, the next build checks
        // the layout again.
        check(built);
        checkedLayouts_.insert(sceneOrCell);
    };
}

// Builds first, then checks, then wires outlets before actions. `handlers` and `outlets` must
// belong to the class of `owner`, because Bind casts the owner to that class without testing it.
std::unique_ptr<QWidget> Storyboard::BuildLayout(
    QObject& owner, const std::string& layout, const std::vector<OutletBinding>& outlets,
    const std::vector<ActionBinding>& handlers, const std::vector<Scene::ActionWiring>& actions,
    const ErrorMaker& error, const LayoutCheck& check) const {
    std::string problem;
    auto root = loader_->Load(folder_ / layout, problem);
    if (!root) throw error(layout, "layout " + Quoted(layout) + " cannot be built: " + problem);
    // Runs before any wiring, so a mismatch is reported with CheckWidgets' detailed message and
    // the owner's outlets are still untouched. The shorter "cannot be wired" errors below cover
    // what the check did not catch.
    if (check) check(*root);
    auto find = [&](const std::string& name) { return FindWidget(*root, name); };

    for (const auto& outlet : outlets) {
        // Looked up and tested again on the real widgets, since a check at load time saw only the
        // file and class information.
        QWidget* widget = find(outlet.Name);
        if (!widget || !outlet.Accepts(*widget->metaObject()))
            throw error(outlet.Name, "outlet " + Quoted(outlet.Name) + " cannot be wired");
        // Replaces the wrapper the owner held for this outlet, so building a view again points the
        // outlet at the new widget.
        outlet.Bind(owner, widget);
    }
    for (const auto& action : actions) {
        QWidget* widget = find(action.Widget);
        auto handler = std::find_if(handlers.begin(), handlers.end(),
                                    [&](const ActionBinding& binding) { return binding.Name == action.Handler; });
        // The order matters: the widget and handler are tested before they are used, and Connect
        // is reached only when both are usable. The stored call copies Invoke but refers to
        // `owner`, which must still exist when the signal fires.
        if (!widget || handler == handlers.end() || !handler->Invoke ||
            !ActionRelay::Connect(widget, action.Signal, "action " + action.Handler,
                                  [&owner, invoke = handler->Invoke, widget] { invoke(owner, widget); }))
            throw error(action.Handler, "action " + Quoted(action.Handler) + " cannot be wired");
    }
    // Tables make their rows from this storyboard's cell layouts.
    std::weak_ptr<const Storyboard> self = weak_from_this();
    for (TableWidget* table : root->findChildren<TableWidget*>()) {
        // The table holds a weak reference, so it does not keep the storyboard alive. Each request
        // locks it for the duration of the call and throws if it has been destroyed.
        table->SetCellMaker([self](const std::string& identifier) -> std::unique_ptr<TableViewCell> {
            auto storyboard = self.lock();
            if (!storyboard) throw StoryboardError("", identifier, "the storyboard is gone");
            return storyboard->InstantiateCell(identifier);
        });
    }
    return root;
}

}  // namespace platform::ui

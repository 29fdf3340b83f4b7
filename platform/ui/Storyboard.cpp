/*
 * Reads a JSON description of scenes and builds screens from it. Load runs Parse, which turns the
 * file into `scenes_`, and then Check, which resolves classes and tests the links between scenes,
 * layouts and handlers, so mistakes surface as a StoryboardError before a screen is made.
 * InstantiateViewController creates a screen and ties it to its scene; LoadView builds that
 * scene's layout and connects its outlets, actions and segue triggers. The order matters: a
 * scene's `Class` is filled in by Check, and both later steps rely on it.
 */
#include "platform/ui/Storyboard.h"

#include "platform/ui/ActionRelay.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StoryboardError.h"
#include "platform/ui/ViewController.h"

#include <nlohmann/json.hpp>

#include <QWidget>

#include <fstream>
#include <set>

namespace platform::ui {

namespace {

// The signal that fires a segue's trigger; CheckLayout tests for it and LoadView connects to it.
constexpr const char* kTriggerSignal = "clicked";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A missing or null member gives an empty text, so callers treat the two alike; a value of another
// type is an error. `scene` serves only to label that error.
std::string TextMember(const nlohmann::json& object, const char* key, const std::string& scene) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) throw StoryboardError(scene, key, std::string("member ") + Quoted(key) + " is not a text");
    return it->get<std::string>();
}

bool BoolMember(const nlohmann::json& object, const char* key, bool fallback, const std::string& scene) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) throw StoryboardError(scene, key, std::string("member ") + Quoted(key) + " is not true or false");
    return it->get<bool>();
}

// Returns a reference into `object`, which must outlive its use; the static empty list gives a
// missing member something to refer to.
const nlohmann::json& ArrayMember(const nlohmann::json& object, const char* key, const std::string& scene) {
    static const nlohmann::json empty = nlohmann::json::array();
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return empty;
    if (!it->is_array()) throw StoryboardError(scene, key, std::string("member ") + Quoted(key) + " is not a list");
    return *it;
}

// A missing kind arrives here as an empty text and is refused like an unknown one.
SegueKind ParseKind(const std::string& kind, const std::string& scene, const std::string& segue) {
    if (kind == "present") return SegueKind::Present;
    if (kind == "push") return SegueKind::Push;
    if (kind == "unwind") return SegueKind::Unwind;
    throw StoryboardError(scene, segue, "segue " + Quoted(segue) + " has the unknown kind " + Quoted(kind));
}

}  // namespace

// `loader_` is built from the member `folder_`, since the parameter has been moved from; `folder_`
// must therefore be initialised first.
Storyboard::Storyboard(std::filesystem::path folder)
    : folder_(std::move(folder)), loader_(std::make_unique<LayoutLoader>(folder_)) {}

// Defined here, where LayoutLoader is a complete type, as deleting it requires.
Storyboard::~Storyboard() = default;

// A throw from either step discards the half-made storyboard, so a caller gets only one that
// passed both.
std::shared_ptr<Storyboard> Storyboard::Load(const std::filesystem::path& file) {
    std::shared_ptr<Storyboard> storyboard(new Storyboard(file.parent_path()));
    storyboard->Parse(file);
    storyboard->Check();
    return storyboard;
}

// Checks only what a scene's own text can show. Names of other scenes wait for Check, as a scene
// may refer to one further down the file.
void Storyboard::Parse(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    std::ifstream in(file);
    if (!in) throw StoryboardError("", name, "cannot read " + file.string());
    nlohmann::json root;
    try {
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
        const std::string& id = scene.Identifier;
        if (scenes_.count(id)) throw StoryboardError(id, id, "the identifier is used twice");
        scene.ClassName = TextMember(item, "class", id);
        scene.Layout = TextMember(item, "layout", id);
        scene.Title = TextMember(item, "title", id);
        scene.NavigationRoot = TextMember(item, "navigationRoot", id);
        scene.NavigationBarHidden = BoolMember(item, "navigationBarHidden", false, id);
        // An item that is not a JSON object yields empty texts here and is then refused for
        // lacking a widget and a handler.
        for (const auto& a : ArrayMember(item, "actions", id)) {
            Scene::ActionWiring action{TextMember(a, "widget", id), TextMember(a, "signal", id),
                                       TextMember(a, "handler", id)};
            if (action.Signal.empty()) action.Signal = kDefaultSignal;
            if (action.Widget.empty() || action.Handler.empty())
                throw StoryboardError(id, action.Handler.empty() ? action.Widget : action.Handler,
                                      "an action needs a widget and a handler");
            scene.Actions.push_back(std::move(action));
        }
        for (const auto& s : ArrayMember(item, "segues", id)) {
            Scene::SegueLink segue;
            segue.Identifier = TextMember(s, "identifier", id);
            if (segue.Identifier.empty()) throw StoryboardError(id, "identifier", "a segue has no identifier");
            if (scene.FindSegue(segue.Identifier))
                throw StoryboardError(id, segue.Identifier, "segue " + Quoted(segue.Identifier) + " is defined twice");
            segue.Kind = ParseKind(TextMember(s, "kind", id), id, segue.Identifier);
            segue.Destination = TextMember(s, "destination", id);
            segue.Trigger = TextMember(s, "trigger", id);
            segue.Action = TextMember(s, "action", id);
            segue.Animated = BoolMember(s, "animated", true, id);
            scene.Segues.push_back(std::move(segue));
        }
        // `id` refers into `scene`, so it is unusable after this move; the map's pair copies the
        // key before it takes the scene.
        scenes_.emplace(id, std::move(scene));
    }
}

void Storyboard::Check() {
    if (initial_.empty()) throw StoryboardError("", "initialScene", "no initial scene");
    if (!scenes_.count(initial_))
        throw StoryboardError(initial_, initial_, "the initial scene " + Quoted(initial_) + " does not exist");

    for (auto& [id, scene] : scenes_) {
        // A navigation scene needs an existing root that is not itself a navigation scene. That
        // also limits the recursion in InstantiateViewController to one level.
        if (scene.IsNavigation()) {
            auto root = scenes_.find(scene.NavigationRoot);
            if (root == scenes_.end())
                throw StoryboardError(id, scene.NavigationRoot,
                                      "navigation root scene " + Quoted(scene.NavigationRoot) + " does not exist");
            if (root->second.IsNavigation())
                throw StoryboardError(id, scene.NavigationRoot, "a navigation root cannot be a navigation scene");
            // Its class and layout are not looked at, so its `Class` is not filled in.
            continue;
        }
        if (scene.ClassName.empty()) throw StoryboardError(id, "class", "the scene names no class");
        auto info = ClassRegistry::Instance().Find(scene.ClassName);
        if (!info)
            throw StoryboardError(id, scene.ClassName, "class " + Quoted(scene.ClassName) + " is not registered");
        // From here on the outlets and handlers of the class are at hand, which CheckLayout needs
        // at once and the segue loop below later.
        scene.Class = std::move(*info);
        CheckLayout(scene);
    }

    // Segues, once every scene's class is known.
    for (auto& [id, scene] : scenes_) {
        for (const auto& segue : scene.Segues) {
            auto destination = scenes_.find(segue.Destination);
            if (destination == scenes_.end())
                throw StoryboardError(id, segue.Destination,
                                      "segue " + Quoted(segue.Identifier) + " leads to the missing scene " +
                                          Quoted(segue.Destination));
            if (segue.Kind != SegueKind::Unwind && !segue.Action.empty())
                throw StoryboardError(id, segue.Action, "only an unwind segue can name an action");
            // The action is looked up in the class of the destination, the screen returned to, not
            // of the scene that holds the segue. An unwind segue may also name none.
            if (!segue.Action.empty()) {
                const ActionBinding* action = destination->second.Class.FindAction(segue.Action);
                if (!action || !action->Unwind)
                    throw StoryboardError(id, segue.Action,
                                          "unwind action " + Quoted(segue.Action) + " of segue " +
                                              Quoted(segue.Identifier) + " is not a handler of class " +
                                              Quoted(destination->second.ClassName));
            }
        }
    }
}

// Tests against the layout file what LoadView will later wire, without building a widget, so the
// two must follow the same rules.
void Storyboard::CheckLayout(Scene& scene) {
    const std::string& id = scene.Identifier;
    std::map<std::string, std::string> widgets;
    // Without a layout `widgets` stays empty, so an outlet, action or trigger named by the scene
    // fails below.
    if (!scene.Layout.empty()) {
        const auto path = folder_ / scene.Layout;
        if (!std::filesystem::exists(path))
            throw StoryboardError(id, scene.Layout, "layout " + Quoted(scene.Layout) + " does not exist");
        try {
            widgets = LayoutLoader::WidgetClasses(path);
        } catch (const std::exception& e) {
            throw StoryboardError(id, scene.Layout, e.what());
        }
    }
    const std::string in = scene.Layout.empty() ? " (the scene has no layout)" : " in layout " + Quoted(scene.Layout);
    // For a name that `widgets` lacks, at() would throw std::out_of_range instead of a
    // StoryboardError, so callers look the name up first.
    auto meta = [&](const std::string& widget) -> const QMetaObject* {
        const std::string& cls = widgets.at(widget);
        const QMetaObject* m = loader_->MetaObjectFor(QString::fromStdString(cls));
        if (!m) throw StoryboardError(id, cls, "widget " + Quoted(widget) + " has the unknown class " + Quoted(cls) + in);
        return m;
    };
    // The loader would drop an unknown widget, with everything inside it, and only warn.
    for (const auto& [widget, cls] : widgets) meta(widget);

    for (const auto& outlet : scene.Class.Outlets) {
        if (!widgets.count(outlet.Name))
            throw StoryboardError(id, outlet.Name, "outlet " + Quoted(outlet.Name) + " has no widget" + in);
        const QMetaObject* m = meta(outlet.Name);
        if (!outlet.Accepts(*m))
            throw StoryboardError(id, outlet.Name,
                                  "outlet " + Quoted(outlet.Name) + " is a " + m->className() + ", not a " + outlet.Kind);
    }
    for (const auto& action : scene.Actions) {
        if (!widgets.count(action.Widget))
            throw StoryboardError(id, action.Widget, "action widget " + Quoted(action.Widget) + " does not exist" + in);
        if (!ActionRelay::HasSignal(*meta(action.Widget), action.Signal))
            throw StoryboardError(id, action.Signal,
                                  "widget " + Quoted(action.Widget) + " has no signal " + Quoted(action.Signal));
        const ActionBinding* handler = scene.Class.FindAction(action.Handler);
        // A binding may exist for unwinding only; without Invoke it cannot answer a widget's
        // signal.
        if (!handler || !handler->Invoke)
            throw StoryboardError(id, action.Handler,
                                  "action handler " + Quoted(action.Handler) + " is not a handler of class " +
                                      Quoted(scene.ClassName));
    }
    for (const auto& segue : scene.Segues) {
        if (segue.Trigger.empty()) continue;
        if (!widgets.count(segue.Trigger))
            throw StoryboardError(id, segue.Trigger, "segue trigger " + Quoted(segue.Trigger) + " does not exist" + in);
        if (!ActionRelay::HasSignal(*meta(segue.Trigger), kTriggerSignal))
            throw StoryboardError(id, segue.Trigger, "segue trigger " + Quoted(segue.Trigger) + " cannot be clicked");
    }
}

// The pointer leads into `scenes_`, so it is valid only as long as this storyboard lives.
const Scene* Storyboard::FindScene(const std::string& identifier) const {
    auto it = scenes_.find(identifier);
    return it == scenes_.end() ? nullptr : &it->second;
}

std::shared_ptr<ViewController> Storyboard::InstantiateViewController(const std::string& identifier) const {
    const Scene* scene = FindScene(identifier);
    if (!scene) throw StoryboardError(identifier, identifier, "there is no scene " + Quoted(identifier));
    std::shared_ptr<ViewController> screen;
    if (scene->IsNavigation()) {
        auto navigation = ViewController::Make<NavigationController>();
        // While the controller has no view, this call and the push below only record the hidden
        // flag and stack the root.
        navigation->SetNavigationBarHidden(scene->NavigationBarHidden);
        navigation->PushViewController(InstantiateViewController(scene->NavigationRoot), false);
        screen = navigation;
    } else {
        screen = scene->Class.Create();
    }
    // shared_from_this() needs the storyboard to be held by a shared_ptr, as Load does. A
    // navigation root has already received its own storyboard and scene in the nested call above.
    screen->storyboard_ = shared_from_this();
    screen->scene_ = scene;
    // An empty title leaves the title the screen already has untouched.
    if (!scene->Title.empty()) screen->SetTitle(scene->Title);
    return screen;
}

std::shared_ptr<ViewController> Storyboard::InstantiateInitialViewController() const {
    return InstantiateViewController(initial_);
}

// Wires a fresh widget tree to `screen` and hands its ownership to the caller. Tests from
// CheckLayout are repeated on the real widgets, as the layout file is read again here and may have
// changed since Load.
std::unique_ptr<QWidget> Storyboard::LoadView(ViewController& screen, const Scene& scene) const {
    const std::string& id = scene.Identifier;
    std::string error;
    auto root = loader_->Load(folder_ / scene.Layout, error);
    if (!root) throw StoryboardError(id, scene.Layout, "layout " + Quoted(scene.Layout) + " cannot be built: " + error);
    auto find = [&](const std::string& name) -> QWidget* {
        const QString qname = QString::fromStdString(name);
        // findChild searches only below the root, so the root's own name is compared first.
        if (root->objectName() == qname) return root.get();
        return root->findChild<QWidget*>(qname);
    };

    for (const auto& outlet : scene.Class.Outlets) {
        QWidget* widget = find(outlet.Name);
        if (!widget || !outlet.Accepts(*widget->metaObject()))
            throw StoryboardError(id, outlet.Name, "outlet " + Quoted(outlet.Name) + " cannot be wired");
        outlet.Bind(screen, widget);
    }
    // The handler is copied into the connection but the screen is held by reference, so the screen
    // must outlive these connections.
    for (const auto& action : scene.Actions) {
        QWidget* widget = find(action.Widget);
        const ActionBinding* handler = scene.Class.FindAction(action.Handler);
        if (!widget || !handler || !handler->Invoke ||
            !ActionRelay::Connect(widget, action.Signal, "action " + action.Handler,
                                  [&screen, invoke = handler->Invoke, widget] { invoke(screen, widget); }))
            throw StoryboardError(id, action.Handler, "action " + Quoted(action.Handler) + " cannot be wired");
    }
    for (const auto& segue : scene.Segues) {
        // A segue without a trigger gets no connection; PerformSegue can still be called with its
        // identifier.
        if (segue.Trigger.empty()) continue;
        QWidget* widget = find(segue.Trigger);
        if (!widget || !ActionRelay::Connect(widget, kTriggerSignal, "segue " + segue.Identifier,
                                             [&screen, identifier = segue.Identifier, widget] {
                                                 screen.PerformSegue(identifier, widget);
                                             }))
            throw StoryboardError(id, segue.Trigger, "segue trigger " + Quoted(segue.Trigger) + " cannot be wired");
    }
    return root;
}

}  // namespace platform::ui

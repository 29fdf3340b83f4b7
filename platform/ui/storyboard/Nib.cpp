/*
 * Builds a widget tree from a layout in the resources folder and binds the owner's outlets to its
 * widgets by object name. Any failure throws StoryboardError, so a returned tree has every
 * requested outlet bound. The caller owns the tree, and the bound widgets live no longer than it
 * does.
 */
#include "platform/ui/storyboard/Nib.h"

#include "platform/Files.h"
#include "platform/ui/storyboard/LayoutLoader.h"
#include "platform/ui/storyboard/StoryboardError.h"

#include <QWidget>

#include <map>

namespace platform::ui {

std::unique_ptr<QWidget> Nib::Load(const std::string& name, QObject& owner, const std::vector<OutletBinding>& outlets) {
    // One loader per resources folder: it keeps each layout's text once read.
    static std::map<std::filesystem::path, std::unique_ptr<LayoutLoader>> loaders;
    const auto folder = Files::ResourcesFolder();
    auto& loader = loaders[folder];
    if (!loader) loader = std::make_unique<LayoutLoader>(folder);

    const std::string file = name + kExtension;
    std::string problem;
    auto root = loader->Load(folder / file, problem);
    if (!root) throw StoryboardError("", name, "view layout " + file + " cannot be built: " + problem);
    for (const auto& outlet : outlets) {
        const QString wanted = QString::fromStdString(outlet.Name);
        // findChild searches descendants only, so the root is compared separately.
        QWidget* widget = root->objectName() == wanted ? root.get() : root->findChild<QWidget*>(wanted);
        // The class is checked before Bind, which gets just a plain QWidget.
        if (!widget || !outlet.Accepts(*widget->metaObject()))
            throw StoryboardError("", outlet.Name, "outlet " + outlet.Name + " of view layout " + file + " cannot be wired");
        outlet.Bind(owner, widget);
    }
    return root;
}

}  // namespace platform::ui

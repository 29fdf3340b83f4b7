#include "platform/ui/storyboard/LayoutLoader.h"

#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageWidget.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/map/MapWidget.h"
#include "platform/ui/views/PickerWidget.h"
#include "platform/ui/views/TableWidget.h"
#include "platform/ui/views/View.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QWidget>
#include <QXmlStreamReader>

#include <stdexcept>

namespace platform::ui {

namespace {

// QUiLoader's constructor loads every designer plugin found under the library
// paths: Qt's own brings Qt Quick, QML and Qt Network into the process,
// megabytes of memory and milliseconds before the first screen. While it runs
// the library paths are empty; they are put back right after. (A plugin
// loader first made in that instant finds its plugins once they are back;
// pictures the app decodes are PNG, which needs none.)
QStringList& SavedLibraryPaths() {
    static QStringList saved;  // made on the main thread only
    return saved;
}

QObject* WithoutLibraryPaths() {
    SavedLibraryPaths() = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    return nullptr;  // the loader's parent: none
}

}  // namespace

LayoutLoader::LayoutLoader(const std::filesystem::path& folder) : QUiLoader(WithoutLibraryPaths()) {
    QCoreApplication::setLibraryPaths(SavedLibraryPaths());
    setWorkingDirectory(QDir(QString::fromStdString(folder.string())));
}

LayoutLoader::Layout* LayoutLoader::Find(const std::filesystem::path& file) {
    if (auto it = layouts_.find(file); it != layouts_.end()) return &it->second;
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) return nullptr;
    Layout& layout = layouts_[file];
    layout.text = in.readAll();
    return &layout;
}

void LayoutLoader::Scan(Layout& layout) {
    layout.scanned = true;
    QXmlStreamReader xml(layout.text);
    std::map<std::string, std::string> classes;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"widget") continue;
        const auto attributes = xml.attributes();
        classes[attributes.value(QLatin1String("name")).toString().toStdString()] =
            attributes.value(QLatin1String("class")).toString().toStdString();
    }
    if (xml.hasError()) {
        layout.problem = xml.errorString().toStdString();
        return;  // for QUiLoader to report as well when the layout is built
    }
    layout.classes = std::move(classes);
}

QWidget* LayoutLoader::createWidget(const QString& className, QWidget* parent, const QString& name) {
    QWidget* widget = nullptr;
    if (className == QLatin1String(ImageWidget::kClassName))
        widget = new ImageWidget(parent);
    else if (className == QLatin1String(TableWidget::kClassName))
        widget = new TableWidget(parent);
    else if (className == QLatin1String(PickerWidget::kClassName))
        widget = new PickerWidget(parent);
    else if (className == QLatin1String(MapWidget::kClassName))
        widget = new MapWidget(parent);
    else
        return QUiLoader::createWidget(className, parent, name);
    widget->setObjectName(name);
    return widget;
}

const QMetaObject* LayoutLoader::MetaObjectFor(const QString& className) {
    if (auto it = metaObjects_.find(className); it != metaObjects_.end()) return it->second;
    // Qt keeps no name → meta-object table for widget classes; a throwaway instance tells.
    const QMetaObject* meta = nullptr;
    if (QWidget* probe = createWidget(className)) {
        meta = probe->metaObject();
        delete probe;
    }
    metaObjects_[className] = meta;
    return meta;
}

std::unique_ptr<QWidget> LayoutLoader::Load(const std::filesystem::path& file, std::string& error) {
    Layout* layout = Find(file);
    if (!layout) {
        error = "cannot open " + file.string();
        return nullptr;
    }
    QBuffer in(&layout->text);
    in.open(QIODevice::ReadOnly);
    std::unique_ptr<QWidget> root(load(&in));
    if (!root) {
        error = errorString().toStdString();
        return nullptr;
    }
    auto apply = [](QWidget* widget) {
        View::ApplyLayoutProperties(widget);
        Label::ApplyLayoutProperties(widget);
        Button::ApplyLayoutProperties(widget);
    };
    apply(root.get());
    for (QWidget* child : root->findChildren<QWidget*>()) apply(child);
    return root;
}

const std::map<std::string, std::string>& LayoutLoader::WidgetClasses(const std::filesystem::path& file) {
    Layout* layout = Find(file);
    if (!layout) throw std::runtime_error("cannot open " + file.string());
    if (!layout->scanned) Scan(*layout);
    if (!layout->problem.empty())
        throw std::runtime_error(file.filename().string() + " is not a valid layout: " + layout->problem);
    return layout->classes;
}

}  // namespace platform::ui

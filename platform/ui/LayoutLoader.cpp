#include "platform/ui/LayoutLoader.h"

#include "platform/ui/ImageWidget.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerWidget.h"
#include "platform/ui/TableWidget.h"
#include "platform/ui/View.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <QXmlStreamReader>

#include <stdexcept>

namespace platform::ui {

LayoutLoader::LayoutLoader(const std::filesystem::path& folder) {
    setWorkingDirectory(QDir(QString::fromStdString(folder.string())));
}

QWidget* LayoutLoader::createWidget(const QString& className, QWidget* parent, const QString& name) {
    QWidget* widget = nullptr;
    if (className == QLatin1String(ImageWidget::kClassName))
        widget = new ImageWidget(parent);
    else if (className == QLatin1String(TableWidget::kClassName))
        widget = new TableWidget(parent);
    else if (className == QLatin1String(PickerWidget::kClassName))
        widget = new PickerWidget(parent);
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
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) {
        error = "cannot open " + file.string();
        return nullptr;
    }
    std::unique_ptr<QWidget> root(load(&in));
    if (!root) {
        error = errorString().toStdString();
        return nullptr;
    }
    auto apply = [](QWidget* widget) {
        View::ApplyLayoutProperties(widget);
        Label::ApplyLayoutProperties(widget);
    };
    apply(root.get());
    for (QWidget* child : root->findChildren<QWidget*>()) apply(child);
    return root;
}

std::map<std::string, std::string> LayoutLoader::WidgetClasses(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open " + file.string());
    std::map<std::string, std::string> widgets;
    QXmlStreamReader xml(&in);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("widget")) {
            const auto attributes = xml.attributes();
            widgets[attributes.value("name").toString().toStdString()] =
                attributes.value("class").toString().toStdString();
        }
    }
    if (xml.hasError())
        throw std::runtime_error(file.filename().string() + " is not a valid layout: " + xml.errorString().toStdString());
    return widgets;
}

}  // namespace platform::ui

#pragma once

#include <QByteArray>
#include <QString>
#include <QUiLoader>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

class QWidget;

namespace platform::ui {

// Loads .ui layouts, including the platform's own widget classes
// (ImageWidget, TableWidget, PickerWidget). Relative picture paths in a
// layout resolve against `folder`. No designer plugin is loaded: the layouts
// use none. Each layout file is read and scanned once per loader (the app has
// one storyboard, so once per process); every build reads the kept text.
class LayoutLoader : public QUiLoader {
public:
    explicit LayoutLoader(const std::filesystem::path& folder);

    QWidget* createWidget(const QString& className, QWidget* parent = nullptr, const QString& name = QString()) override;

    // The meta-object of a widget class a layout may use; null when unknown.
    const QMetaObject* MetaObjectFor(const QString& className);

    // The layout's widget tree, its view properties applied; null with `error` set on failure.
    std::unique_ptr<QWidget> Load(const std::filesystem::path& file, std::string& error);

    // The name → class of every widget in a layout file, without building it.
    // Throws std::runtime_error when the file cannot be read or parsed.
    const std::map<std::string, std::string>& WidgetClasses(const std::filesystem::path& file);

private:
    struct Layout {
        QByteArray text;
        bool scanned = false;
        std::map<std::string, std::string> classes;
        std::string problem;  // why the text is not a layout
    };
    // One pass over the text for the widget classes.
    static void Scan(Layout& layout);
    // The layout as read the first time; null when it cannot be read.
    Layout* Find(const std::filesystem::path& file);

    std::map<std::filesystem::path, Layout> layouts_;
    std::map<QString, const QMetaObject*> metaObjects_;
};

}  // namespace platform::ui

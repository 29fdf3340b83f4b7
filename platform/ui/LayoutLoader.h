#pragma once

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
// layout resolve against `folder`.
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
    static std::map<std::string, std::string> WidgetClasses(const std::filesystem::path& file);

private:
    std::map<QString, const QMetaObject*> metaObjects_;
};

}  // namespace platform::ui

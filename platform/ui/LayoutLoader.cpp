#include "platform/ui/LayoutLoader.h"

#include "platform/dispatch/ThreadPool.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageWidget.h"
#include "platform/ui/Label.h"
#include "platform/ui/MapWidget.h"
#include "platform/ui/PickerWidget.h"
#include "platform/ui/TableWidget.h"
#include "platform/ui/View.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QStringView>
#include <QWidget>
#include <QXmlStreamReader>

#include <algorithm>
#include <iterator>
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
    if (layout.text.contains("<iconset")) Scan(layout);  // before any build sees the icons
    return &layout;
}

namespace {

struct IconState {
    QStringView element;
    QIcon::Mode mode;
    QIcon::State state;
};
constexpr IconState kIconStates[] = {
    {u"normaloff", QIcon::Normal, QIcon::Off},     {u"normalon", QIcon::Normal, QIcon::On},
    {u"disabledoff", QIcon::Disabled, QIcon::Off}, {u"disabledon", QIcon::Disabled, QIcon::On},
    {u"activeoff", QIcon::Active, QIcon::Off},     {u"activeon", QIcon::Active, QIcon::On},
    {u"selectedoff", QIcon::Selected, QIcon::Off}, {u"selectedon", QIcon::Selected, QIcon::On},
};

}  // namespace

void LayoutLoader::Scan(Layout& layout) {
    layout.scanned = true;
    // Cuts go by character offsets in the decoded text, which text in any
    // script before an icon cannot shift.
    const QString text = QString::fromUtf8(layout.text);
    QXmlStreamReader xml(text);

    // The files of an <iconset> giving a file per mode and state, the property's
    // only content; reads to the property's end. Empty for anything else
    // (themes, resource files, the bare file name of old layouts), left to QUiLoader.
    auto readIconset = [&xml] {
        std::vector<IconFile> files;
        bool plain = true;
        bool seen = false;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"iconset" || seen || !xml.attributes().isEmpty()) {
                plain = false;
                xml.skipCurrentElement();
                continue;
            }
            seen = true;
            while (xml.readNextStartElement()) {
                const auto* known = std::find_if(std::begin(kIconStates), std::end(kIconStates),
                                                 [&](const IconState& s) { return xml.name() == s.element; });
                if (known == std::end(kIconStates)) {
                    plain = false;
                    xml.skipCurrentElement();
                    continue;
                }
                const QString path = xml.readElementText().trimmed();
                if (path.isEmpty()) plain = false;
                files.push_back({path, known->mode, known->state});
            }
        }
        return plain ? files : std::vector<IconFile>{};
    };

    struct Open {
        bool widget;
        QString name;
    };
    std::vector<Open> open;
    std::map<std::string, std::string> classes;
    std::vector<Icon> icons;
    std::vector<std::pair<qsizetype, qsizetype>> cuts;
    bool utf8 = true;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartDocument) {
            const auto encoding = xml.documentEncoding();
            utf8 = encoding.isEmpty() || encoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0;
        } else if (token == QXmlStreamReader::StartElement) {
            const auto attributes = xml.attributes();
            const QStringView name = attributes.value(QLatin1String("name"));
            const bool widget = xml.name() == u"widget";
            if (!widget && xml.name() == u"property" && name == u"icon" && utf8 && !open.empty() &&
                open.back().widget && !open.back().name.isEmpty()) {
                // The start tag ends here and holds no other '<'.
                const qsizetype start = text.lastIndexOf(u'<', xml.characterOffset() - 1);
                std::vector<IconFile> files = readIconset();
                const qsizetype end = xml.characterOffset();
                if (files.empty() || start < 0 || end > text.size() || start >= end) continue;
                const QStringView property = QStringView(text).sliced(start, end - start);
                if (!property.startsWith(u"<property") || !property.endsWith(u"</property>")) continue;
                cuts.emplace_back(start, end);
                icons.push_back({open.back().name, std::move(files), std::nullopt});
                continue;
            }
            if (widget)
                classes[name.toString().toStdString()] = attributes.value(QLatin1String("class")).toString().toStdString();
            open.push_back({widget, widget ? name.toString() : QString()});
        } else if (token == QXmlStreamReader::EndElement && !open.empty()) {
            open.pop_back();
        }
    }
    if (xml.hasError()) {
        layout.problem = xml.errorString().toStdString();
        return;  // the text stays as it is, for QUiLoader to report
    }
    layout.classes = std::move(classes);
    if (cuts.empty()) return;
    QString kept;
    kept.reserve(text.size());
    qsizetype from = 0;
    for (const auto& [cutStart, cutEnd] : cuts) {
        kept += QStringView(text).sliced(from, cutStart - from);
        from = cutEnd;
    }
    kept += QStringView(text).sliced(from);
    layout.text = kept.toUtf8();
    layout.icons = std::move(icons);
}

void LayoutLoader::SetIcons(Layout& layout, QWidget& root) {
    for (Icon& icon : layout.icons) {
        if (!icon.pictures) {
            // Once per layout: every build of it shares the pictures.
            icon.pictures.emplace();
            for (const IconFile& file : icon.files) {
                const QString path = QFileInfo(workingDirectory(), file.path).absoluteFilePath();
                auto picture = graphics::Image::FromFileWhenUsed(path.toStdString());
                if (!picture) continue;  // missing: an icon that draws nothing, as Qt's own
                dispatch::ThreadPool::Shared().Post([picture] { picture->Native(); });
                icon.pictures->push_back({std::move(picture), file.mode, file.state});
            }
        }
        QWidget* widget = root.objectName() == icon.widget ? &root : root.findChild<QWidget*>(icon.widget);
        if (widget) widget->setProperty("icon", QVariant::fromValue(QIcon(new PictureIconEngine(*icon.pictures))));
    }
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
    SetIcons(*layout, *root);
    auto apply = [](QWidget* widget) {
        View::ApplyLayoutProperties(widget);
        Label::ApplyLayoutProperties(widget);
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

/*
 * Builds widgets from a layout that names its icons as resource files and checks that the buttons'
 * icons look exactly like icons Qt makes from the same files. The fixture writes the layout and
 * one picture to a temporary folder and points the resources there, so the loader finds them by
 * name. The test loads the layout twice, then compares each icon with Qt's own over sizes, modes
 * and states. One named picture is never written, to cover a missing file.
 */
#include "platform/Files.h"
#include "platform/ui/storyboard/Nib.h"

#include <QAbstractButton>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

// Layout icons named as resources, text in other scripts around them, and one
// whose file is missing.
constexpr const char* kIconLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QWidget" name="root">
  <widget class="QPushButton" name="menu"><property name="text"><string>☰ Menü</string></property></widget>
  <widget class="QPushButton" name="badge">
   <property name="text"><string>Go</string></property>
   <property name="iconResource" stdset="0">
    <string>Badge.png</string>
   </property>
   <property name="iconSize"><size><width>30</width><height>30</height></size></property>
  </widget>
  <widget class="QToolButton" name="tool">
   <property name="iconResource" stdset="0"><string>Badge.png</string></property>
  </widget>
  <widget class="QPushButton" name="missing">
   <property name="iconResource" stdset="0"><string>Missing.png</string></property>
   <property name="text"><string>Ünterwegs</string></property>
  </widget>
 </widget>
</ui>
)";

// Opaque colours that tell each pixel apart, beside a see-through band.
QImage Pattern(int width, int height, int seed) {
    // The top three rows are fully transparent and the rest opaque. With seed 1, pixel (2, 3) has
    // red 2 * 7 + 1 = 15, green 3 * 11 = 33 and blue 1, so a shifted or flipped picture does not
    // match.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, y < 3 ? 0u : qRgba((x * 7 + seed) % 256, (y * 11) % 256, seed, 255));
    return image;
}

QImage Painted(const QIcon& icon, const QSize& size, QIcon::Mode mode, QIcon::State state) {
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill two equal drawings could compare as
    // different.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    icon.paint(&painter, canvas.rect(), Qt::AlignCenter, mode, state);
    return canvas;
}

class LayoutIconsTest : public testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's folder.
    LayoutIconsTest() : folder_(fs::temp_directory_path() / ("sivarond-layout-" + std::to_string(::getpid()))) {
        fs::create_directories(folder_);
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before anything loads it.
        std::ofstream(folder_ / "Icons.ui") << kIconLayout;
        Pattern(40, 20, 1).save(Path("Badge.png"));
        platform::Files::OverrideResourcesFolder(folder_);
    }
    ~LayoutIconsTest() override {
        // The override goes first, so the resources never point to a folder that is already
        // deleted.
        platform::Files::OverrideResourcesFolder({});
        std::error_code ec;
        // With an error code this reports failure without throwing; an exception leaving a
        // destructor would end the whole run.
        fs::remove_all(folder_, ec);
    }
    QString Path(const char* name) const { return QString::fromStdString((folder_ / name).string()); }

    fs::path folder_;
};

TEST_F(LayoutIconsTest, ButtonsGetTheIconsTheLayoutNamesLookingAsQtDrawsThoseFiles) {
    // Declared outside the loop, so it outlives the widgets of both builds.
    QObject owner;
    for (int build = 0; build < 2; ++build) {  // the second from the kept text
        SCOPED_TRACE(build);
        auto root = ui::Nib::Load("Icons", owner, {});
        ASSERT_TRUE(root);

        auto* badge = root->findChild<QAbstractButton*>("badge");
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->text(), "Go");
        EXPECT_EQ(badge->iconSize(), QSize(30, 30));
        EXPECT_EQ(root->findChild<QAbstractButton*>("menu")->text(), QString::fromUtf8("☰ Menü"));
        auto* missing = root->findChild<QAbstractButton*>("missing");
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->text(), QString::fromUtf8("Ünterwegs"));

        // Serves as the reference: nothing about the right look is written down here, it is
        // whatever Qt draws.
        QIcon badgeIcon(Path("Badge.png"));  // how Qt's own icons draw the same file
        QIcon missingIcon;                   // none: the file is missing
        auto* tool = root->findChild<QAbstractButton*>("tool");
        ASSERT_TRUE(tool);
        // The entries hold references to the two icons above, which live until the end of this
        // pass of the loop.
        const struct {
            QAbstractButton* button;
            const QIcon& expected;
        } icons[] = {{badge, badgeIcon}, {tool, badgeIcon}, {missing, missingIcon}};
        for (const auto& [button, expected] : icons) {
            const QIcon icon = button->icon();
            EXPECT_EQ(icon.isNull(), expected.isNull()) << button->objectName().toStdString();
            // Not decoded while the widgets were built: a file icon made then
            // would list the sizes of its decoded pictures.
            EXPECT_TRUE(icon.availableSizes().isEmpty()) << button->objectName().toStdString();
            // One size is the picture's own, one is narrower and one larger in both directions. Qt
            // fits 40 by 20 into 30 by 30 as 30 by 15 and does not enlarge it for 100 by 100. With
            // four modes and two states that makes 24 comparisons a button.
            for (const QSize size : {QSize(40, 20), QSize(30, 30), QSize(100, 100)})
                for (const auto mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected, QIcon::Active})
                    for (const auto state : {QIcon::Off, QIcon::On}) {
                        SCOPED_TRACE(testing::Message() << button->objectName().toStdString() << " " << size.width()
                                                        << "x" << size.height() << " mode " << mode << " state " << state);
                        EXPECT_EQ(icon.actualSize(size, mode, state), expected.actualSize(size, mode, state));
                        EXPECT_EQ(icon.pixmap(size, mode, state).toImage(), expected.pixmap(size, mode, state).toImage());
                        // Painting and asking for a pixmap are separate ways through an icon, so
                        // agreement in one does not prove the other.
                        EXPECT_EQ(Painted(icon, size, mode, state), Painted(expected, size, mode, state));
                    }
        }
        // The picture is the file's, at its own size.
        EXPECT_EQ(badge->icon().pixmap(40, 20).toImage().convertToFormat(QImage::Format_ARGB32),
                  QImage(Path("Badge.png")).convertToFormat(QImage::Format_ARGB32));
    }
}

}  // namespace

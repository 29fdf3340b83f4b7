// Every bird name of the catalogue, in every label that shows one, at the
// window's natural size: the name shows whole, or ends with "…", and never
// smaller than the label's floor; no label cuts it off at its edges.
#include "core/catalogue/BirdDatabase.h"
#include "core/catalogue/DisplayText.h"
#include "platform/ui/map/CalloutAccessory.h"
#include "platform/ui/map/MapCalloutWidget.h"
#include "platform/ui/storyboard/Nib.h"
#include "platform/ui/views/Label.h"
#include "screens/spottings/BirdMapDelegate.h"
#include "screens/spottings/SimpleResultTableViewCell.h"
#include "spottings/SpottingScreenTest.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace ui = platform::ui;

std::vector<std::string> CatalogueNames() {
    std::vector<std::string> names;
    for (const auto& bird : core::BirdDatabase::Instance().Collection.Birds())
        if (bird->Name()) names.push_back(core::DisplayText::Of(*bird->Name()));
    return names;
}

// What the label draws fits inside its frame, at no less than `floor` pixels.
void ExpectWhole(const QLabel& label, const std::string& name, double floor, const std::string& where) {
    SCOPED_TRACE(where + ": " + name);
    EXPECT_EQ(ui::Label(const_cast<QLabel*>(&label)).Text(), name);
    const QString shown = label.text();
    EXPECT_TRUE(shown == QString::fromStdString(name) || shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_GE(ui::Label(const_cast<QLabel*>(&label)).FontSize(), floor);
    const QRect room = label.contentsRect();
    const QRect need = QFontMetrics(label.font()).boundingRect(QRect(0, 0, room.width(), INT_MAX / 2),
                                                               label.wordWrap() ? Qt::TextWordWrap : 0, shown);
    EXPECT_LE(need.width(), room.width()) << shown.toStdString();
    EXPECT_LE(need.height(), room.height()) << shown.toStdString();
}

TEST(NameLabelsTest, EveryCatalogueNameShowsWholeInEveryNameLabel) {
    const auto names = CatalogueNames();
    ASSERT_GT(names.size(), 50u);
    const struct {
        const char* layout;
        const char* label;
    } labels[] = {
        {"ResultViewController", "bestResultLabel"},
        {"ResultTableViewCell", "labelBirdName"},
        {"MySpottingViewController", "labelBirdName"},
        {"ArchiveSingleBirdViewController", "labelSingleBirdName"},
        {"ArchiveSingleBirdViewController", "labelHeader"},
        {"ShareViewController", "labelBirdName"},
        {"SpottingTableViewCell", "labelTitle"},
        {"SimpleResultTableViewCell", "labelTitle"},
        {"BirdsTableViewCell", "LabelBirdName"},
    };
    for (const auto& [layout, name] : labels) {
        QObject owner;
        const auto root = ui::Nib::Load(layout, owner, {});
        ASSERT_NE(root, nullptr) << layout;
        auto* label = root->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << layout << " " << name;
        const double floor = label->property(ui::Label::kMinimumFontSizeProperty).toDouble();
        EXPECT_GT(floor, 0) << layout << " " << name << " has no floor for its type";
        for (const auto& bird : names) {
            ui::Label(label).SetText(bird);
            ExpectWhole(*label, bird, floor, std::string(layout) + "." + name);
        }
    }
}

// The map's callout, with the accessories the spotting map gives it.
TEST(NameLabelsTest, EveryCatalogueNameShowsWholeInTheMapCallout) {
    QWidget map;
    map.resize(320, 568);
    ui::MapCalloutWidget callout(&map);
    const double side = screens::BirdMapDelegate::kCalloutPictureSize;
    for (const auto& bird : CatalogueNames()) {
        callout.Fill(bird, ui::CalloutAccessory::Picture(nullptr, side, side),
                     ui::CalloutAccessory::DetailDisclosureButton(), nullptr, {});
        // The titles of earlier fills are hidden and on their way out.
        const QLabel* title = nullptr;
        for (const auto* made : callout.findChildren<QLabel*>(ui::MapCalloutWidget::kTitleName))
            if (!made->isHidden()) title = made;
        ASSERT_NE(title, nullptr);
        ExpectWhole(*title, bird, ui::MapCalloutWidget::kMinimumTitleFontSize, "callout");
        // The bubble grows to the name rather than shortening it while the map has room.
        EXPECT_EQ(title->text().toStdString(), bird);
        EXPECT_LE(callout.width(), map.width());
    }
}

// A cell placed into its screen takes on the screen's style sheet as well
// (the single spotting's makes its candidates bold): the name still fits.
class NameLabelsOnScreenTest : public spotting_tests::SpottingScreenTest {};

TEST_F(NameLabelsOnScreenTest, TheLongestNamesFitTheSingleSpottingsCandidateRows) {
    auto birds = core::BirdDatabase::Instance().Collection.Birds();
    std::stable_sort(birds.begin(), birds.end(), [](const auto& a, const auto& b) {
        return a->Name().value_or("").size() > b->Name().value_or("").size();
    });
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < 3; ++i) keys.push_back(birds[i]->Key().value_or(""));
    auto* screen = Open(spotting_tests::MakeSpotting(keys[0], keys));
    ASSERT_NE(screen, nullptr);
    for (int row = 0; row < Rows(*screen); ++row) {
        auto* cell = dynamic_cast<screens::SimpleResultTableViewCell*>(screen->resultTableView->CellForRow({0, row}));
        ASSERT_NE(cell, nullptr);
        const auto* label = qobject_cast<const QLabel*>(cell->labelTitle->Widget());
        ExpectWhole(*label, core::DisplayText::Of(birds[static_cast<std::size_t>(row)]->Name().value_or("")),
                    label->property(ui::Label::kMinimumFontSizeProperty).toDouble(), "single spotting row");
    }
}

// Names the catalogue may never hold still stay inside: they end with "…".
TEST(NameLabelsTest, ANameTooLongForAnyTypeEndsWithAnEllipsis) {
    QObject owner;
    const auto root = ui::Nib::Load("ResultViewController", owner, {});
    auto* label = root->findChild<QLabel*>("bestResultLabel");
    ASSERT_NE(label, nullptr);
    const std::string name = "Lesser Spotted Long-tailed Mountain Rock Thrush of the Eastern Highlands";
    ui::Label(label).SetText(name);
    ExpectWhole(*label, name, label->property(ui::Label::kMinimumFontSizeProperty).toDouble(), "result");
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));

    // A short one afterwards gets the layout's type back.
    ui::Label(label).SetText("Wren");
    EXPECT_EQ(label->text(), "Wren");
    EXPECT_EQ(ui::Label(label).FontSize(), 22);
}

}  // namespace

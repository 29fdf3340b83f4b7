/*
 * Presents the bird chooser over an opener on a live screen stack and checks which value comes
 * back. The opener starts with the value "before"; a test opens the chooser with or without a
 * preset, turns the picker or leaves it alone, taps OK or Cancel, and reads the opener's value
 * once it is on top again. The two model tests at the end need no screen: they call the model's
 * Selected directly and look at which handlers hear of it.
 */
#include "screens/birds/SelectBirdViewController.h"

#include "core/catalogue/BirdDatabase.h"
#include "platform/ui/views/PickerView.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "screens/CallBackUIViewController.h"
#include "screens/recording/ResultViewController.h"

#include "support/ScreenHarness.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace ui = platform::ui;
using screens::CallBackUIViewController;
using screens::PickerChangedEventArgs;
using screens::PickerModel;
using screens::SelectBirdViewController;

// The chooser as an opener presents it: made from the storyboard, preset, with the opener as caller.
class ChooserTest : public ::testing::Test, public testing_support::ScreenHarness {
protected:
    // The opener has to be on top before a test starts, because the chooser is presented from it.
    // A failed assertion here is fatal, so Google Test skips the test body and opener_ is not used
    // half set up.
    void SetUp() override {
        ShowScene(screens::ResultViewController::kClassName);
        auto* root = WaitForTopScreen<screens::ResultViewController>();
        ASSERT_NE(root, nullptr);
        opener_ = ui::ViewController::Make<CallBackUIViewController>();
        root->PresentViewController(opener_, false);
        ASSERT_EQ(WaitForTopScreen<CallBackUIViewController>(), opener_.get());
        // A text that no test picks, so an untouched opener can be told from one that was handed a
        // bird.
        opener_->SetCallBackValue("before");
    }

    // Gives nullptr if the storyboard makes something else or the chooser does not come up, so
    // callers assert the result first. Preset and caller are set before presenting, so the chooser
    // has both when it appears. The returned pointer does not own the chooser.
    SelectBirdViewController* Open(const std::optional<std::string>& preset) {
        auto chooser = std::dynamic_pointer_cast<SelectBirdViewController>(
            Storyboard().InstantiateViewController(SelectBirdViewController::kClassName));
        if (!chooser) return nullptr;
        chooser->SetSelectedBird(preset);
        chooser->SetCaller(opener_.get());
        opener_->PresentViewController(chooser, false);
        return WaitForTopScreen<SelectBirdViewController>();
    }

    // Compares the instance, not just the type: another CallBackUIViewController on top would
    // fail.
    bool BackAtTheOpener() { return WaitForTopScreen<CallBackUIViewController>() == opener_.get(); }

    std::shared_ptr<CallBackUIViewController> opener_;
};

TEST_F(ChooserTest, RowsAreTheCatalogueBirdsInCatalogueOrder) {
    auto* chooser = Open("Great Tit");
    ASSERT_NE(chooser, nullptr);
    const auto& birds = core::BirdDatabase::Instance().Collection.Birds();
    // The sizes are asserted first so that the loop below cannot index past the end of Rows.
    ASSERT_EQ(chooser->Rows.size(), birds.size());
    for (std::size_t i = 0; i < birds.size(); ++i) EXPECT_EQ(chooser->Rows[i], birds[i]->Name());
    EXPECT_TRUE(chooser->pickerBirdList->ShowsSelectionIndicator());
}

TEST_F(ChooserTest, APresetAmongTheRowsIsShownAndOkHandsItBack) {
    auto* chooser = Open("Great Tit");
    ASSERT_NE(chooser, nullptr);
    const auto row = chooser->pickerBirdList->SelectedRow(0);
    // A negative row would turn into a huge index in Rows.at and throw, so it is ruled out here.
    ASSERT_GE(row, 0);
    EXPECT_EQ(chooser->Rows.at(row), "Great Tit");
    EXPECT_EQ(chooser->Model->SelectedText(), "Great Tit");
    Tap("btnOK");
    ASSERT_TRUE(BackAtTheOpener());
    EXPECT_EQ(opener_->CallBackValue(), "Great Tit");
}

TEST_F(ChooserTest, APresetNotAmongTheRowsOpensOnTheFirstRowAndOkHandsThatBack) {
    // One preset is a text that is no bird's name, the other is no preset at all; both must end on
    // row 0.
    for (const auto& preset : {std::optional<std::string>("Choose from all birds"), std::optional<std::string>()}) {
        auto* chooser = Open(preset);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->pickerBirdList->SelectedRow(0), 0);
        Tap("btnOK");
        // The chooser must be gone before the next round, since Open presents from the opener
        // again.
        ASSERT_TRUE(BackAtTheOpener());
        EXPECT_EQ(opener_->CallBackValue(), chooser->Rows.front());
    }
}

TEST_F(ChooserTest, CancelLeavesTheOpenersValue) {
    auto* chooser = Open("Great Tit");
    ASSERT_NE(chooser, nullptr);
    // Moves the selection first, so that there is a changed choice for Cancel to discard.
    TurnPicker(*chooser->pickerBirdList, 2);
    Tap("btnCancel");
    ASSERT_TRUE(BackAtTheOpener());
    EXPECT_EQ(opener_->CallBackValue(), "before");
}

TEST_F(ChooserTest, ThePickedRowIsHandedBack) {
    auto* chooser = Open(std::nullopt);
    ASSERT_NE(chooser, nullptr);
    // Without a preset the picker starts on row 0, so row 3 is a real change. The catalogue needs
    // at least four birds for this.
    TurnPicker(*chooser->pickerBirdList, 3);
    EXPECT_EQ(chooser->Model->SelectedIndex(), 3);
    EXPECT_EQ(chooser->Selection, chooser->Rows.at(3));
    // Copied before the tap, so that the comparison after the chooser's dismissal does not read
    // from it.
    const std::string picked = chooser->Rows.at(3);
    Tap("btnOK");
    ASSERT_TRUE(BackAtTheOpener());
    EXPECT_EQ(opener_->CallBackValue(), picked);
}

TEST_F(ChooserTest, RowsAreLargeCentredLabelsAndALongNameIsSetSmallerNotCut) {
    auto* chooser = Open("Eurasian Collared Dove");
    ASSERT_NE(chooser, nullptr);
    auto& picker = *chooser->pickerBirdList;
    EXPECT_EQ(chooser->Model->GetRowHeight(picker, 0), PickerModel::kRowHeight);
    // The wheel turns to the preset.
    ASSERT_TRUE(WaitUntil([&] { return picker.Widget()->findChildren<QVariantAnimation*>().isEmpty(); }));
    std::map<std::string, int> sizes;
    for (auto* label : picker.Widget()->findChildren<QLabel*>()) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_EQ(label->height(), PickerModel::kLabelHeight);
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
        // The text measured in the label's own font must fit the label's width, which is what
        // shows that the name is not cut.
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
        sizes[label->text().toStdString()] = label->font().pixelSize();
    }
    // Indexing the map with a missing name would insert 0, and 0 would pass the "smaller than
    // kFontSize" check below, so both names are required to be present first.
    ASSERT_TRUE(sizes.count("Song Thrush") && sizes.count("Eurasian Collared Dove"));
    EXPECT_EQ(sizes["Song Thrush"], PickerModel::kFontSize);
    EXPECT_LT(sizes["Eurasian Collared Dove"], PickerModel::kFontSize);
    EXPECT_GE(sizes["Eurasian Collared Dove"], PickerModel::kMinimumFontSize);
}

// A pick reaches the listeners only while there are some; a row chosen by code reaches none.
TEST(PickerModelTest, PicksReachSubscribersOnly) {
    PickerModel model({"Robin", "Wren", "Dunnock"});
    ui::PickerView picker(nullptr);
    // With no subscriber the pick is not even stored: the selected text stays empty.
    model.Selected(picker, 1, 0);
    EXPECT_EQ(model.SelectedText(), "");

    std::vector<std::string> heard;
    const auto subscription = model.AddValueChanged(
        [&](PickerModel& sender, const PickerChangedEventArgs& args) {
            EXPECT_EQ(&sender, &model);
            heard.push_back(args.SelectedValue);
        });
    // Made while the handler is subscribed; had it been notified, "Robin" would stand before
    // "Dunnock" in heard.
    model.SetSelectedRow(0);
    model.Selected(picker, 2, 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"Dunnock"}));
    EXPECT_EQ(model.SelectedText(), "Dunnock");
    EXPECT_EQ(model.SelectedIndex(), 2);

    model.RemoveValueChanged(subscription);
    // Row 1 is "Wren", but with the handler gone neither heard nor the selected text moves on from
    // "Dunnock".
    model.Selected(picker, 1, 0);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(model.SelectedText(), "Dunnock");
}

TEST(PickerModelTest, SubscriptionsFromManyThreadsAtOnceAreNeitherLostNorDoubled) {
    PickerModel model({"Robin"});
    ui::PickerView picker(nullptr);
    std::atomic<int> calls{0};
    constexpr int kThreads = 4;
    constexpr int kRounds = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                // Each round adds two handlers and removes the first by its own token, which must
                // still name that handler while other threads add and remove theirs.
                const auto dropped = model.AddValueChanged([&](PickerModel&, const PickerChangedEventArgs&) { ++calls; });
                model.AddValueChanged([&](PickerModel&, const PickerChangedEventArgs&) { ++calls; });
                model.RemoveValueChanged(dropped);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    model.Selected(picker, 0, 0);
    // One handler per round stays, so a single pick makes 4 * 100 = 400 calls. A lost subscription
    // would give fewer, a lost removal or a doubled entry more.
    EXPECT_EQ(calls.load(), kThreads * kRounds);
}

}  // namespace

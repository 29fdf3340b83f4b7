/*
 * Turns the list of spottings into table rows and handles swipe to delete. GetCell and
 * CommitEditingStyle take the row number as an index into Spottings, so table and list must stay
 * in step. For each row GetCell works out a title, from the catalogue or from a fallback, and
 * passes it to the cell with the date and recording path. A deletion goes through the spotting
 * manager first, then the table, then the screen's map pins.
 */
#include "screens/spottings/SpottingTableViewSource.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/catalogue/DisplayText.h"
#include "core/spottings/SpottingManager.h"
#include "core/support/Logger.h"
#include "platform/ui/views/TableView.h"
#include "screens/spottings/MySpottingViewController.h"
#include "screens/spottings/SpottingTableViewCell.h"
#include "screens/spottings/SpottingsViewController.h"

namespace screens {

// Owner stays null here, so the cells get no screen to play on and a tap on their sound button
// starts nothing.
SpottingTableViewSource::SpottingTableViewSource() : Spottings(core::SpottingManager::Instance().Spottings()) {}

SpottingTableViewSource::SpottingTableViewSource(SpottingsViewController* owner,
                                                 std::shared_ptr<core::SpottingList> spottings)
    : Spottings(std::move(spottings)), Owner(owner) {}

int SpottingTableViewSource::RowsInSection(platform::ui::TableView&, int) {
    // A missing list counts as an empty one.
    return Spottings ? static_cast<int>(Spottings->Items().size()) : 0;
}

platform::ui::TableViewCell* SpottingTableViewSource::GetCell(platform::ui::TableView& table,
                                                              const platform::ui::IndexPath& indexPath) {
    auto* cell = table.DequeueReusableCellAs<SpottingTableViewCell>(SpottingTableViewCell::kClassName);
    if (!cell || !Spottings) return cell;
    const auto& spotting = Spottings->Items().at(static_cast<std::size_t>(indexPath.Row));
    std::string title;
    // The title stays empty when there is no key, no such bird in the catalogue, no name or no
    // text to display; all four cases take the fallback below.
    if (spotting->BirdKey()) {
        const auto bird = core::BirdDatabase::Instance().GetBird(spotting->BirdKey());
        if (bird && bird->Name()) title = core::DisplayText::Of(*bird->Name());
    }
    // Without a bird the row still says what it is: a recording kept to be
    // recognised later goes by the name the app gives one (a spotting's own
    // name is not stored), any other spotting has no bird chosen yet.
    if (title.empty()) {
        // An empty path counts as no recording, just like a missing one.
        const bool recorded = spotting->RecordingPath() && !spotting->RecordingPath()->empty();
        title = recorded ? MySpottingViewController::kKeptSpottingName : kNoBirdTitle;
    }
    // A missing recording path is passed as an empty string, which the cell's play action takes as
    // nothing to play.
    cell->UpdateCell(spotting->BirdKey().value_or(""), title, spotting->DateText(),
                     spotting->RecordingPath().value_or(""), Owner.data());
    cell->SetBackgroundColor({0, 0, 0, 0});
    return cell;
}

void SpottingTableViewSource::RowSelected(platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    // The row is left selected on purpose of its use elsewhere:
    // SpottingsViewController::PrepareForSegue reads the selection to find the spotting to open.
    core::Logger::Log(kRowLog + std::to_string(indexPath.Row));
}

bool SpottingTableViewSource::CanEditRow(platform::ui::TableView&, const platform::ui::IndexPath&) { return true; }

void SpottingTableViewSource::CommitEditingStyle(platform::ui::TableView& table, platform::ui::EditingStyle style,
                                                 const platform::ui::IndexPath& indexPath) {
    if (style == platform::ui::EditingStyle::None) {
        core::Logger::Log(kNoEditLog);
        return;
    }
    // Only a deletion changes anything; other styles end here.
    if (style != platform::ui::EditingStyle::Delete || !Spottings) return;
    // The list entry goes first, so that the table's row count agrees with it.
    const auto spotting = Spottings->Items().at(static_cast<std::size_t>(indexPath.Row));
    // The local is a copy of the list's pointer and not a reference into the list, so the spotting
    // outlives the removal of its entry. The manager must hold this same list, or the row count
    // would not drop before DeleteRows.
    core::SpottingManager::Instance().Delete(spotting);
    table.DeleteRows({indexPath});
    // The pins are built from the manager's list, so they are redrawn to lose the one of the
    // deleted spotting.
    if (Owner) Owner->RefreshAnnotations();
}

}  // namespace screens

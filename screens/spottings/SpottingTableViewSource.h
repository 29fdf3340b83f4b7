#pragma once

#include "core/spottings/SpottingList.h"
#include "platform/ui/views/TableViewSource.h"

#include <QPointer>

#include <memory>

namespace screens {

class SpottingsViewController;

// The rows of the spotting list, one per spotting of the list it is given
// (the very list the spotting manager keeps), and swipe to delete.
class SpottingTableViewSource : public platform::ui::TableViewSource {
public:
    static constexpr const char* kRowLog = "Spotting list: row selected ";
    static constexpr const char* kNoEditLog = "Spotting list: swipe ended without deleting";
    // The title of a row whose spotting has neither a bird nor a name.
    static constexpr const char* kNoBirdTitle = "No bird chosen";

    // The spotting manager's list, without an owner.
    SpottingTableViewSource();
    SpottingTableViewSource(SpottingsViewController* owner, std::shared_ptr<core::SpottingList> spottings);

    int RowsInSection(platform::ui::TableView& table, int section) override;
    platform::ui::TableViewCell* GetCell(platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;
    void RowSelected(platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;
    bool CanEditRow(platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;
    void CommitEditingStyle(platform::ui::TableView& table, platform::ui::EditingStyle style,
                            const platform::ui::IndexPath& indexPath) override;

    std::shared_ptr<core::SpottingList> Spottings;
    QPointer<SpottingsViewController> Owner;
};

}  // namespace screens

#pragma once

#include "core/catalogue/BirdCollection.h"
#include "platform/ui/views/TableViewSource.h"

#include <memory>

namespace screens {

class BirdsViewController;

// The catalogue screen's rows: one per bird, in the order given.
class BirdsTableViewSource : public platform::ui::TableViewSource {
public:
    // The reuse identifier of the rows, also their layout's name in the storyboard.
    static constexpr const char* kCellIdentifier = "BirdsTableViewCell";

    BirdsTableViewSource();
    BirdsTableViewSource(std::shared_ptr<const core::BirdList> birds, BirdsViewController* owner);

    const core::BirdList& Birds() const { return *birds_; }
    BirdsViewController* Owner() const { return owner_; }

    int RowsInSection(platform::ui::TableView& table, int section) override;
    platform::ui::TableViewCell* GetCell(platform::ui::TableView& table,
                                         const platform::ui::IndexPath& indexPath) override;
    void RowSelected(platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;

private:
    std::shared_ptr<const core::BirdList> birds_;
    BirdsViewController* owner_ = nullptr;
};

}  // namespace screens

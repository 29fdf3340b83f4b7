/*
 * Feeds a table view from a shared, read-only bird list, using the row index directly as the
 * position in that list. The owner is a plain pointer handed on to the cells and told of taps, so
 * it has to outlive their use of it.
 */
#include "screens/birds/BirdsTableViewSource.h"

#include "platform/ui/views/TableView.h"
#include "screens/birds/BirdsTableViewCell.h"
#include "screens/birds/BirdsViewController.h"

#include <stdexcept>

namespace screens {

BirdsTableViewSource::BirdsTableViewSource() : birds_(std::make_shared<const core::BirdList>()) {}

// A null list becomes an empty one, so the other methods can dereference birds_ without a check.
BirdsTableViewSource::BirdsTableViewSource(std::shared_ptr<const core::BirdList> birds, BirdsViewController* owner)
    : birds_(birds ? std::move(birds) : std::make_shared<const core::BirdList>()), owner_(owner) {}

int BirdsTableViewSource::RowsInSection(platform::ui::TableView&, int) { return static_cast<int>(birds_->size()); }

platform::ui::TableViewCell* BirdsTableViewSource::GetCell(platform::ui::TableView& table,
                                                           const platform::ui::IndexPath& indexPath) {
    auto* cell = table.DequeueReusableCellAs<BirdsTableViewCell>(kCellIdentifier);
    if (!cell) throw std::logic_error(std::string("the storyboard's ") + kCellIdentifier + " row is of another class");
    // A dequeued cell may still hold another bird, so it is refilled on every call; at() throws
    // for a row past the end.
    cell->UpdateCell(birds_->at(static_cast<std::size_t>(indexPath.Row)), owner_);
    cell->SetBackgroundColor({0, 0, 0, 0});
    return cell;
}

void BirdsTableViewSource::RowSelected(platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    // The row stays selected until the screen disappears.
    if (owner_) owner_->ShowBirdDetail(indexPath);
}

}  // namespace screens

/*
 * Serves the leading matches of a recognition result as table rows and opens the bird page of a
 * tapped one. GetCell and RowSelected both take the row as an index into the list and look the
 * match's key up in the catalogue, so the order must not change while the table shows it. The
 * screen is held weakly and may be gone by the time of a tap.
 */
#include "screens/spottings/SimpleResultTableViewSource.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/support/CompositeFormat.h"
#include "core/support/Logger.h"
#include "platform/ui/views/TableView.h"
#include "screens/spottings/MySpottingViewController.h"
#include "screens/spottings/SimpleResultTableViewCell.h"

#include <algorithm>

namespace screens {

SimpleResultTableViewSource::SimpleResultTableViewSource(std::shared_ptr<MatchList> results,
                                                         MySpottingViewController* owner)
    : results_(std::move(results)), owner_(owner) {}

std::shared_ptr<SimpleResultTableViewSource::MatchList> SimpleResultTableViewSource::ListOf(
    const std::shared_ptr<core::RecognitionResult>& result) {
    // The null returned for a result without a list makes RowsInSection report 0.
    if (!result || !result->Matches()) return nullptr;
    // Points into the result and keeps it alive.
    return std::shared_ptr<MatchList>(result, &*result->Matches());
}

int SimpleResultTableViewSource::RowsInSection(platform::ui::TableView&, int) {
    if (!results_) return 0;
    // Five matches give 3 rows, two give 2. The comparison is made in size_t, before the cast to
    // int.
    return static_cast<int>(std::min<std::size_t>(results_->size(), kMaxRows));
}

platform::ui::TableViewCell* SimpleResultTableViewSource::GetCell(platform::ui::TableView& table,
                                                                  const platform::ui::IndexPath& indexPath) {
    auto* cell = table.DequeueReusableCellAs<SimpleResultTableViewCell>(kReuseIdentifier);
    if (!cell) return nullptr;
    // The list is used unchecked here: without one RowsInSection reports 0 rows, so the table must
    // ask only for rows within that count.
    const auto& match = results_->at(static_cast<std::size_t>(indexPath.Row));
    core::BirdPtr bird = match ? core::BirdDatabase::Instance().GetBird(match->BirdKey()) : nullptr;
    // A candidate the catalogue lacks has no name, song or page to offer: its
    // row says so (a reused cell would otherwise show another bird's name).
    if (cell->btnPlaySound) cell->btnPlaySound->SetHidden(!bird);
    // UpdateCell does not touch the title when the bird is null, so this text survives the call
    // below.
    if (!bird && cell->labelTitle) cell->labelTitle->SetText(kUnknownBirdText);
    cell->UpdateCell(bird, owner_.data(), indexPath.Row);
    cell->SetBackgroundColor({0, 0, 0, 0});
    return cell;
}

void SimpleResultTableViewSource::RowSelected(platform::ui::TableView& table,
                                              const platform::ui::IndexPath& indexPath) {
    core::Logger::Log(core::CompositeFormat::Apply(kRowSelectedLog, {std::to_string(indexPath.Row)}));
    MySpottingViewController* owner = owner_.data();
    // The song stops on a tap even when there is no bird page to open.
    if (owner) owner->StopPlayer();
    const auto& match = results_ ? results_->at(static_cast<std::size_t>(indexPath.Row)) : nullptr;
    core::BirdPtr bird = match ? core::BirdDatabase::Instance().GetBird(match->BirdKey()) : nullptr;
    if (!bird) {
        // A null match has no key to log, so an empty one stands in.
        core::Logger::Log(kNoBirdPageLog + (match ? match->BirdKey() : std::string()));
    } else if (owner) {
        owner->OpenBirdPage(bird);
    }
    // Done whether or not a page opened, so the row does not stay selected.
    table.DeselectRow(indexPath);
}

}  // namespace screens

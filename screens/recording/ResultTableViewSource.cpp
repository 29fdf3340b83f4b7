/*
 * Turns the matches after the best one into table rows. Its list was cut before it arrived here,
 * so row 0 is the second match of the answer; row numbers are passed on uncorrected and
 * SelectResult adds the missing one. For a row, GetCell looks up the bird by key, gets the picture
 * from the screen and hands everything to the cell.
 */
#include "screens/recording/ResultTableViewSource.h"

#include "core/catalogue/BirdDatabase.h"
#include "platform/graphics/Color.h"
#include "platform/ui/views/TableView.h"
#include "screens/recording/ResultTableViewCell.h"
#include "screens/recording/ResultViewController.h"

namespace screens {

ResultTableViewSource::ResultTableViewSource(std::vector<std::shared_ptr<core::RecognitionMatch>> candidates,
                                             ResultViewController* owner)
    : Candidates(std::move(candidates)), Owner(owner) {}

int ResultTableViewSource::RowsInSection(platform::ui::TableView&, int) { return static_cast<int>(Candidates.size()); }

platform::ui::TableViewCell* ResultTableViewSource::GetCell(platform::ui::TableView& table,
                                                            const platform::ui::IndexPath& indexPath) {
    auto* cell = table.DequeueReusableCellAs<ResultTableViewCell>(ResultTableViewCell::kClassName);
    if (!cell) return nullptr;
    // A row outside the list throws here instead of reading past its end.
    const auto& candidate = Candidates.at(static_cast<std::size_t>(indexPath.Row));
    const auto bird = core::BirdDatabase::FindBird(candidate->BirdKey());

    platform::graphics::ImagePtr picture;
    // Asked only with a known bird, because the first request settles the row's picture for good,
    // even when it yields none.
    if (Owner && bird) picture = Owner->CandidatePicture(static_cast<std::size_t>(indexPath.Row), bird);

    // A key the catalogue does not know shows as its name, without a picture or sound.
    std::string name = candidate->BirdKey();
    std::string sound;
    if (bird) {
        name = bird->Name().value_or(std::string());
        if (bird->Sounds() && !bird->Sounds()->empty()) sound = bird->Sounds()->front().FileName.value_or(std::string());
    }
    cell->UpdateCell(name, candidate->Match(), picture, sound, Owner, indexPath.Row);
    // All channels are zero, alpha too, so the row is transparent.
    cell->SetBackgroundColor(platform::graphics::Color{0, 0, 0, 0});
    return cell;
}

void ResultTableViewSource::RowSelected(platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    if (Owner) Owner->SelectResult(indexPath);
}

}  // namespace screens

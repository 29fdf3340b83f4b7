#pragma once

#include "core/results/RecognitionResult.h"
#include "platform/ui/views/TableViewSource.h"

#include <QPointer>

#include <memory>

namespace screens {

class MySpottingViewController;

// The single-spotting screen's short candidate list: at most the first three
// matches of the spotting's result, best first; a tap opens the bird page.
class SimpleResultTableViewSource : public platform::ui::TableViewSource {
public:
    using MatchList = core::RecognitionResult::MatchList;

    static constexpr int kMaxRows = 3;
    static constexpr const char* kReuseIdentifier = "SimpleResultTableViewCell";
    static constexpr const char* kRowSelectedLog = "Spotting: candidate row {0} selected";
    static constexpr const char* kUnknownBirdText = "Unknown bird";
    static constexpr const char* kNoBirdPageLog = "Spotting: no bird page for a candidate the catalogue lacks: ";

    SimpleResultTableViewSource() = default;
    // `results` is the result's own list (held through the result, not
    // copied), or none for an empty table.
    SimpleResultTableViewSource(std::shared_ptr<MatchList> results, MySpottingViewController* owner);

    // The list of `result` as the source's Results; none when it has no list.
    static std::shared_ptr<MatchList> ListOf(const std::shared_ptr<core::RecognitionResult>& result);

    const std::shared_ptr<MatchList>& Results() const { return results_; }
    MySpottingViewController* Owner() const { return owner_.data(); }

    int RowsInSection(platform::ui::TableView& table, int section) override;
    platform::ui::TableViewCell* GetCell(platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;
    void RowSelected(platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;

private:
    std::shared_ptr<MatchList> results_;
    QPointer<MySpottingViewController> owner_;
};

}  // namespace screens

/*
 * Declares the table source that holds the candidates below the best match and sends row taps back
 * to the result screen.
 */
#pragma once

#include "core/results/RecognitionMatch.h"
#include "platform/ui/views/TableViewSource.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace screens {

class ResultViewController;

// The candidate rows of the result screen, in answer order.
class ResultTableViewSource : public platform::ui::TableViewSource {
public:
    ResultTableViewSource() = default;
    ResultTableViewSource(std::vector<std::shared_ptr<core::RecognitionMatch>> candidates,
                          ResultViewController* owner);

    int RowsInSection(platform::ui::TableView& table, int section) override;
    platform::ui::TableViewCell* GetCell(platform::ui::TableView& table,
                                         const platform::ui::IndexPath& indexPath) override;
    void RowSelected(platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;

    // Without the best match: for matches A, B, C this holds B, C, so a row number is one less
    // than the match index.
    std::vector<std::shared_ptr<core::RecognitionMatch>> Candidates;
    // Becomes null when the screen is destroyed; check it before each use.
    QPointer<ResultViewController> Owner;
};

}  // namespace screens

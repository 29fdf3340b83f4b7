/*
 * Answers each row height query with the table's single RowHeight(), whichever row is asked about.
 */
#include "platform/ui/TableViewSource.h"

#include "platform/ui/TableView.h"

namespace platform::ui {

double TableViewSource::GetHeightForRow(TableView& table, const IndexPath& /*indexPath*/) { return table.RowHeight(); }

}  // namespace platform::ui

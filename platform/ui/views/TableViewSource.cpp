/*
 * Supplies the fallback row height here, where TableView is a complete type.
 */
#include "platform/ui/views/TableViewSource.h"

#include "platform/ui/views/TableView.h"

namespace platform::ui {

double TableViewSource::GetHeightForRow(TableView& table, const IndexPath& /*indexPath*/) { return table.RowHeight(); }

}  // namespace platform::ui

#pragma once

#include "platform/ui/views/IndexPath.h"

namespace platform::ui {

class TableView;
class TableViewCell;

// What a swipe or the row's menu asks of the source.
enum class EditingStyle { None, Delete, Insert };

// The rows of a table view and what happens to them. The table asks for the
// cells of the rows it shows, only when it shows them; GetCell hands out a
// cell dequeued from that table (TableView::DequeueReusableCell) with all of
// its outlets set for the row. Called on the main thread; an exception is
// logged and the table carries on without that answer.
class TableViewSource {
public:
    virtual ~TableViewSource() = default;

    virtual int NumberOfSections(TableView& /*table*/) { return 1; }
    virtual int RowsInSection(TableView& table, int section) = 0;
    virtual TableViewCell* GetCell(TableView& table, const IndexPath& indexPath) = 0;
    // The table's row height unless a source says otherwise.
    virtual double GetHeightForRow(TableView& table, const IndexPath& indexPath);

    // The user tapped the row; it is selected already.
    virtual void RowSelected(TableView& /*table*/, const IndexPath& /*indexPath*/) {}

    // Whether a swipe or the row's menu offers Delete for the row.
    virtual bool CanEditRow(TableView& /*table*/, const IndexPath& /*indexPath*/) { return false; }
    // The user asked to delete the row. The source removes it from its data,
    // then from the table (TableView::DeleteRows); the table changes nothing itself.
    virtual void CommitEditingStyle(TableView& /*table*/, EditingStyle /*style*/, const IndexPath& /*indexPath*/) {}
};

}  // namespace platform::ui

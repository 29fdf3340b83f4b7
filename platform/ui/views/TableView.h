#pragma once

#include "platform/ui/views/IndexPath.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/TableViewSource.h"
#include "platform/ui/views/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

class TableWidget;

// Outlet wrapper for a table view (a TableWidget in the layout): rows from a
// source, built only while they are on screen from the storyboard's cell
// layouts, and reused once they scroll out. The user selects a row with a
// click, and deletes one (when the source allows) by swiping or dragging it
// to the left and pressing Delete, or through the row's context menu.
class TableView : public View {
public:
    static constexpr const char* kKind = "table view";

    explicit TableView(QWidget* widget) : View(widget) {}
    static bool Accepts(const QMetaObject& meta);

    // Setting a source reloads the table from it. The table keeps it.
    void SetSource(std::shared_ptr<TableViewSource> source);
    std::shared_ptr<TableViewSource> Source() const;
    // Asks the source again for everything; clears the selection.
    void ReloadData();

    // A cell for GetCell: one that scrolled out, or a new one made from the
    // cell layout of `identifier`. StoryboardError when there is no such layout.
    TableViewCell* DequeueReusableCell(const std::string& identifier);
    // The same, as a `Cell`; none when the reused cell is of another class.
    template <class Cell>
    Cell* DequeueReusableCellAs(const std::string& identifier) {
        return dynamic_cast<Cell*>(DequeueReusableCell(identifier));
    }

    int NumberOfSections() const;
    int NumberOfRows(int section) const;
    // The cell that shows the row now, or none when the row is off screen.
    TableViewCell* CellForRow(const IndexPath& indexPath) const;

    std::optional<IndexPath> IndexPathForSelectedRow() const;
    // Selection from code; the source's RowSelected is for the user's taps only.
    void SelectRow(const IndexPath& indexPath);
    void DeselectRow(const IndexPath& indexPath);

    // Takes out rows that the source has already removed from its data.
    void DeleteRows(const std::vector<IndexPath>& indexPaths);

    void ScrollToTop();

    // The height of rows whose source does not give one (points).
    double RowHeight() const;
    void SetRowHeight(double height);

private:
    TableWidget* table() const;
};

}  // namespace platform::ui

#pragma once

#include "platform/ui/views/IndexPath.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPushButton;

namespace platform::ui {

class TableViewCell;
class TableViewSource;

// The widget behind a table view. It keeps only the offsets of the rows and
// lays out cell widgets for the rows inside the viewport, so the number of
// rows costs little more than an int each. Layouts name it by kClassName.
class TableWidget : public QAbstractScrollArea {
    Q_OBJECT
    // Set from a layout.
    Q_PROPERTY(int rowHeight READ RowHeight WRITE SetRowHeight)
    Q_PROPERTY(bool showsSeparators READ ShowsSeparators WRITE SetShowsSeparators)

public:
    static constexpr const char* kClassName = "TableWidget";
    static constexpr int kDefaultRowHeight = 44;
    static constexpr int kDeleteButtonWidth = 80;
    static constexpr const char* kDeleteButtonName = "tableDeleteButton";

    // Makes a new cell from the cell layout of a reuse identifier.
    using CellMaker = std::function<std::unique_ptr<TableViewCell>(const std::string& identifier)>;

    explicit TableWidget(QWidget* parent = nullptr);
    ~TableWidget() override;

    void SetCellMaker(CellMaker maker) { maker_ = std::move(maker); }

    void SetSource(std::shared_ptr<TableViewSource> source);
    const std::shared_ptr<TableViewSource>& Source() const { return source_; }
    void ReloadData();
    TableViewCell* DequeueReusableCell(const std::string& identifier);

    int NumberOfSections() const { return static_cast<int>(sectionStarts_.size()) - 1; }
    int NumberOfRows(int section) const;
    TableViewCell* CellForRow(const IndexPath& indexPath) const;
    std::optional<IndexPath> SelectedRow() const;
    void SelectRow(const IndexPath& indexPath);
    void DeselectRow(const IndexPath& indexPath);
    void DeleteRows(const std::vector<IndexPath>& indexPaths);
    void ScrollToTop();

    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int height);
    bool ShowsSeparators() const { return separators_; }
    void SetShowsSeparators(bool shown);

signals:
    // The user clicked a row (after the source's RowSelected), so that a
    // storyboard segue can open what a row shows: its trigger names the table.
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Rows are numbered across sections ("flat" rows) inside the widget.
    IndexPath PathOf(int row) const;
    std::optional<int> RowOf(const IndexPath& indexPath) const;
    std::optional<int> RowAt(const QPoint& viewportPoint) const;
    int RowCount() const { return static_cast<int>(tops_.size()) - 1; }

    // Asks the source for the sections, rows and heights.
    void Measure();
    void UpdateScrollRange();
    // Hands the cells of rows that left the viewport back for reuse and asks
    // the source for the rows that came in.
    void LayoutRows();
    void PlaceRow(int row, TableViewCell& cell);
    void MakeRow(int row);
    void Retire(std::unique_ptr<TableViewCell> cell);
    void RetireAll();
    void SetSelected(std::optional<int> row);

    bool CanEdit(int row);
    // Slides row `row` left by `slide` to show the Delete button under it.
    void Slide(int row, int slide);
    void CloseSwipe();
    void CommitDelete(int row);
    void UserSelect(int row);

    std::shared_ptr<TableViewSource> source_;
    CellMaker maker_;
    int rowHeight_ = kDefaultRowHeight;
    bool separators_ = true;

    std::vector<int> sectionStarts_{0};  // first flat row of each section, then the row count
    std::vector<int> tops_{0};           // top of each flat row, then the content height

    std::map<int, std::unique_ptr<TableViewCell>> shown_;  // by flat row; null: the source gave no cell
    std::map<std::string, std::vector<std::unique_ptr<TableViewCell>>> reusable_;
    std::vector<std::unique_ptr<TableViewCell>> handedOut_;  // dequeued, not yet returned by GetCell
    bool layingOut_ = false;
    std::optional<int> selected_;
    int generation_ = 0;  // changes whenever flat rows may mean other data

    // Swipe to delete: the row slid open (or being slid) and by how much.
    std::optional<int> swiped_;
    int slide_ = 0;
    QPointer<QPushButton> deleteButton_;
    int wheelSwipe_ = 0;  // sideways wheel turn over wheelRow_ so far
    std::optional<int> wheelRow_;

    // The pointer from a press until its release.
    enum class Gesture { None, Undecided, Tap, Swipe, Scroll, Ignored };
    Gesture gesture_ = Gesture::None;
    QPoint pressAt_;
    std::optional<int> pressRow_;
    int pressScroll_ = 0;
    int pressSlide_ = 0;
    int pressGeneration_ = 0;
};

}  // namespace platform::ui

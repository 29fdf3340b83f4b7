/*
 * Shows a scrolling list by keeping running sums of row counts and heights, which Measure builds
 * from the source's answers and binary searches turn into positions. Data changes, resizes and
 * scrolling meet in LayoutRows: it retires cells that left the viewport into pools by identifier
 * and has MakeRow fetch the missing ones, for which GetCell can draw on those pools. A change of
 * data closes the swipe while the old offsets still hold, brings cells and offsets into line, and
 * only then sets the scroll range and lays out. Source calls can re-enter the widget, so layout
 * compares generation_ after them.
 */
#include "platform/ui/views/TableWidget.h"

#include "platform/Log.h"
#include "platform/dispatch/Guard.h"
#include "platform/ui/storyboard/StoryboardError.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/TableViewSource.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::ui {

namespace {

// In pixels, because the scroll bar's value is a pixel offset into the content that tops_
// describes.
constexpr int kScrollStep = 20;
// One notch of a sideways wheel, or a short sideways touchpad swipe.
constexpr int kWheelSwipe = 120;

}  // namespace

TableWidget::TableWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Cells are placed at the viewport's width, so there is nothing to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(kScrollStep);
}

// Defined here because the unique_ptr members need the complete TableViewCell to delete their
// cells.
TableWidget::~TableWidget() = default;

// A null source is allowed: Measure then leaves zero rows and the reload empties the table.
void TableWidget::SetSource(std::shared_ptr<TableViewSource> source) {
    source_ = std::move(source);
    ReloadData();
}

// The swipe closes and the cells retire before Measure, because CloseSwipe places its row by the
// offsets that Measure replaces. The selection is dropped, as its flat row number may now mean
// another row.
void TableWidget::ReloadData() {
    ++generation_;
    CloseSwipe();
    selected_.reset();
    RetireAll();
    Measure();
    UpdateScrollRange();
    LayoutRows();
}

// Takes the most recently retired cell of the identifier, or makes one. The table keeps ownership
// in handedOut_ and lends out a raw pointer, which MakeRow later matches against GetCell's answer.
// With an empty pool and no maker it throws.
TableViewCell* TableWidget::DequeueReusableCell(const std::string& identifier) {
    std::unique_ptr<TableViewCell> cell;
    if (auto it = reusable_.find(identifier); it != reusable_.end() && !it->second.empty()) {
        cell = std::move(it->second.back());
        it->second.pop_back();
    } else {
        if (!maker_) throw StoryboardError("", identifier, "a table view that no storyboard made has no cell layouts");
        cell = maker_(identifier);
    }
    TableViewCell* given = cell.get();
    handedOut_.push_back(std::move(cell));
    return given;
}

// A section out of range counts zero rows, which lets RowOf reject it without a check of its own.
int TableWidget::NumberOfRows(int section) const {
    if (section < 0 || section >= NumberOfSections()) return 0;
    return sectionStarts_[section + 1] - sectionStarts_[section];
}

// Null means that the path is out of range, that the row has no cell laid out now, or that the
// source gave none. The table still owns the cell returned.
TableViewCell* TableWidget::CellForRow(const IndexPath& indexPath) const {
    const auto row = RowOf(indexPath);
    if (!row) return nullptr;
    auto it = shown_.find(*row);
    return it == shown_.end() ? nullptr : it->second.get();
}

std::optional<IndexPath> TableWidget::SelectedRow() const {
    if (!selected_) return std::nullopt;
    return PathOf(*selected_);
}

// An invalid path leaves the selection as it was. Neither RowSelected nor clicked() follows from
// here; those belong to UserSelect.
void TableWidget::SelectRow(const IndexPath& indexPath) {
    if (const auto row = RowOf(indexPath)) SetSelected(row);
}

void TableWidget::DeselectRow(const IndexPath& indexPath) {
    if (selected_ && RowOf(indexPath) == selected_) SetSelected(std::nullopt);
}

void TableWidget::DeleteRows(const std::vector<IndexPath>& indexPaths) {
    std::vector<int> gone;
    for (const auto& path : indexPaths)
        if (const auto row = RowOf(path)) gone.push_back(*row);
    // Sorted and free of duplicates, so that a row named twice counts once and lower_bound can
    // count the deletions before a row.
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());

    // The rows in gone use the old numbering, so the old section bounds are needed to tell which
    // section lost them.
    const std::vector<int> before = sectionStarts_;
    ++generation_;
    CloseSwipe();
    Measure();

    // The source must have taken out exactly these rows already.
    bool agrees = sectionStarts_.size() == before.size();
    // Each section must have shrunk by its own share. With old starts {0, 3, 5} and gone {1, 3},
    // both sections lose one row, so the new starts have to be {0, 2, 3}.
    for (std::size_t s = 0; agrees && s + 1 < before.size(); ++s) {
        const auto lost =
            std::count_if(gone.begin(), gone.end(), [&](int row) { return row >= before[s] && row < before[s + 1]; });
        agrees = sectionStarts_[s + 1] - sectionStarts_[s] == before[s + 1] - before[s] - lost;
    }
    // On a mismatch no cell can be matched to its new row, so they are all retired and fetched
    // again. The offsets are fresh from Measure already.
    if (!agrees) {
        LogLine("ui: rows deleted from a table whose source still has them, or has others; the table reloads");
        selected_.reset();
        RetireAll();
        UpdateScrollRange();
        LayoutRows();
        return;
    }

    // A surviving row moves up by the number of deleted rows before it: with gone {1, 3}, row 4
    // becomes 4 - 2 = 2 and row 0 stays.
    auto moved = [&](int row) {
        return row - static_cast<int>(std::lower_bound(gone.begin(), gone.end(), row) - gone.begin());
    };
    std::map<int, std::unique_ptr<TableViewCell>> kept;
    for (auto& [row, cell] : shown_) {
        if (std::binary_search(gone.begin(), gone.end(), row))
            Retire(std::move(cell));
        else
            kept.emplace(moved(row), std::move(cell));
    }
    // Renumbered before UpdateScrollRange, since a shorter range can clamp the scroll value and so
    // run LayoutRows at once through scrollContentsBy.
    shown_ = std::move(kept);
    if (selected_)
        selected_ = std::binary_search(gone.begin(), gone.end(), *selected_) ? std::nullopt
                                                                             : std::optional<int>(moved(*selected_));
    UpdateScrollRange();
    LayoutRows();
}

void TableWidget::ScrollToTop() { verticalScrollBar()->setValue(0); }

// A negative height becomes zero. Measuring again is needed because the default GetHeightForRow
// reads this value; cells already shown are kept and only placed anew.
void TableWidget::SetRowHeight(int height) {
    rowHeight_ = std::max(0, height);
    Measure();
    UpdateScrollRange();
    LayoutRows();
}

void TableWidget::SetShowsSeparators(bool shown) {
    separators_ = shown;
    for (auto& [row, cell] : shown_)
        if (cell) PlaceRow(row, *cell);
}

// Expects a valid flat row. The last entry is the row count, not a section, so the search leaves
// it out. Empty sections share their start with the next one and are stepped over: with starts {0,
// 2, 2, 5}, row 2 gives 3 - 1 = section 2, Row 0.
IndexPath TableWidget::PathOf(int row) const {
    const auto next = std::upper_bound(sectionStarts_.begin(), sectionStarts_.end() - 1, row);
    const int section = static_cast<int>(next - sectionStarts_.begin()) - 1;
    return {section, row - sectionStarts_[section]};
}

std::optional<int> TableWidget::RowOf(const IndexPath& indexPath) const {
    if (indexPath.Row < 0 || indexPath.Row >= NumberOfRows(indexPath.Section)) return std::nullopt;
    return sectionStarts_[indexPath.Section] + indexPath.Row;
}

// A row owns its top edge: with tops {0, 44, 88}, a content y of 44 finds index 2 - 1 = row 1.
// Points outside the content give nothing, and a row of zero height can't be hit.
std::optional<int> TableWidget::RowAt(const QPoint& viewportPoint) const {
    const int y = viewportPoint.y() + verticalScrollBar()->value();
    if (y < 0 || y >= tops_.back()) return std::nullopt;
    return static_cast<int>(std::upper_bound(tops_.begin(), tops_.end(), y) - tops_.begin()) - 1;
}

// Rebuilds both running sums from nothing. An exception costs only the answer it interrupts: the
// fallbacks are no sections, no rows in that section, or the table's row height for that row.
void TableWidget::Measure() {
    sectionStarts_.assign(1, 0);
    tops_.assign(1, 0);
    // This copy keeps the source alive should one of its own callbacks replace source_; the other
    // methods that call the source do the same.
    const auto source = source_;
    if (!source) return;
    TableView self(this);
    const int sections = dispatch::RunGuarded(
        "ui: table source NumberOfSections", [&] { return source->NumberOfSections(self); }, 0);
    for (int s = 0; s < sections; ++s) {
        const int rows = dispatch::RunGuarded(
            "ui: table source RowsInSection", [&] { return source->RowsInSection(self, s); }, 0);
        sectionStarts_.push_back(sectionStarts_.back() + std::max(0, rows));
    }
    tops_.reserve(sectionStarts_.back() + 1);
    for (int s = 0; s < sections; ++s) {
        for (int r = 0; r < sectionStarts_[s + 1] - sectionStarts_[s]; ++r) {
            const double height = dispatch::RunGuarded(
                "ui: table source GetHeightForRow",
                [&] {
                    return source->GetHeightForRow(self, {s, r});
                },
                static_cast<double>(rowHeight_));
            // Each height is rounded before it is added, so 44.5 takes 45 whole pixels. Negative
            // heights count as zero, which keeps tops_ ascending as the binary searches require.
            tops_.push_back(tops_.back() + std::max(0, static_cast<int>(std::lround(height))));
        }
    }
}

// Content 440 high in a viewport of 300 scrolls from 0 to 140; content that fits gets the range 0
// to 0.
void TableWidget::UpdateScrollRange() {
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setRange(0, std::max(0, tops_.back() - page));
}

void TableWidget::LayoutRows() {
    // A nested call can come from a source that changes the table inside GetCell. The outer pass
    // notices the new generation and starts over.
    if (layingOut_) return;
    layingOut_ = true;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    int first = 0;
    int last = -1;
    // Finds the rows that touch the viewport. With tops {0, 44, 88, 132}, top 50 and bottom 132,
    // first is 2 - 1 = 1 and last is 3 - 1 = 2; a row starting exactly at bottom stays out.
    // Otherwise last stays -1 and no row counts as visible.
    if (RowCount() > 0 && bottom > top) {
        first = std::max(0, static_cast<int>(std::upper_bound(tops_.begin(), tops_.end(), top) - tops_.begin()) - 1);
        last = std::min(RowCount() - 1,
                        static_cast<int>(std::lower_bound(tops_.begin(), tops_.end(), bottom) - tops_.begin()) - 1);
    }
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (it->first >= first && it->first <= last) {
            ++it;
            continue;
        }
        // Closed while the cell is still in shown_, so that CloseSwipe can find it and slide its
        // content back before it is pooled.
        if (swiped_ == it->first) CloseSwipe();
        Retire(std::move(it->second));
        it = shown_.erase(it);
    }
    bool again = false;
    const int generation = generation_;
    for (int row = first; row <= last; ++row) {
        if (auto it = shown_.find(row); it != shown_.end()) {
            if (it->second) PlaceRow(row, *it->second);
            continue;
        }
        MakeRow(row);
        // The source changed the table while handing out a cell.
        if (generation_ != generation) {
            again = true;
            break;
        }
    }
    // Cleared before the repeat, which would otherwise return at once.
    layingOut_ = false;
    if (again) LayoutRows();
}

// Turns content offsets into viewport coordinates. Reading row + 1 is valid for the last row too,
// because tops_ ends with the content height.
void TableWidget::PlaceRow(int row, TableViewCell& cell) {
    const int top = tops_[row] - verticalScrollBar()->value();
    cell.Place(QRect(0, top, viewport()->width(), tops_[row + 1] - tops_[row]), swiped_ == row ? slide_ : 0,
               separators_);
}

void TableWidget::MakeRow(int row) {
    const auto source = source_;
    if (!source) return;
    TableView self(this);
    // Taken before GetCell, which may reload the table and make this row number stale.
    const int generation = generation_;
    const IndexPath path = PathOf(row);
    TableViewCell* given = dispatch::RunGuarded(
        "ui: table source GetCell", [&] { return source->GetCell(self, path); }, static_cast<TableViewCell*>(nullptr));

    std::unique_ptr<TableViewCell> cell;
    // Matching by pointer accepts only a cell dequeued from this table, and moves its ownership
    // out of handedOut_.
    auto it = std::find_if(handedOut_.begin(), handedOut_.end(), [&](const auto& c) { return c.get() == given; });
    if (it != handedOut_.end()) {
        cell = std::move(*it);
        handedOut_.erase(it);
    }
    // Cells dequeued but not returned go back to their pools.
    for (auto& unused : handedOut_) Retire(std::move(unused));
    handedOut_.clear();
    // The row may mean other data now, so the cell is pooled rather than shown and LayoutRows
    // begins again.
    if (generation != generation_) {
        Retire(std::move(cell));
        return;
    }
    if (!cell) {
        LogLine("ui: the table source gave no cell of this table for section " + std::to_string(path.Section) +
                ", row " + std::to_string(path.Row) + "; the row stays empty");
        // The null entry marks the row as asked, so later layouts don't ask the source again while
        // the row stays in view.
        shown_.emplace(row, nullptr);
        return;
    }
    // Selection is kept by row, so a recycled cell takes on the state of its new row here.
    cell->SetSelected(selected_ == row);
    QWidget* widget = cell->Widget();
    if (widget->parentWidget() != viewport()) widget->setParent(viewport());
    PlaceRow(row, *cell);
    // Shown only once placed, so that a recycled cell doesn't appear at its old position; Retire
    // and setParent both leave it hidden.
    widget->show();
    shown_.emplace(row, std::move(cell));
}

// Hides the cell and keeps it for reuse instead of destroying it. Null is ignored, which lets
// callers pass the empty entries of shown_.
void TableWidget::Retire(std::unique_ptr<TableViewCell> cell) {
    if (!cell) return;
    cell->SetSelected(false);
    if (QWidget* widget = cell->Widget()) widget->hide();
    auto& pool = reusable_[cell->ReuseIdentifier()];
    pool.push_back(std::move(cell));
}

// Also takes back cells dequeued but not yet returned. After a reload from inside GetCell, MakeRow
// therefore finds no match and drops the answer.
void TableWidget::RetireAll() {
    CloseSwipe();
    for (auto& [row, cell] : shown_) Retire(std::move(cell));
    shown_.clear();
    for (auto& cell : handedOut_) Retire(std::move(cell));
    handedOut_.clear();
}

// A row without a cell only has its number recorded; MakeRow applies the selection when the row
// comes into view.
void TableWidget::SetSelected(std::optional<int> row) {
    if (selected_ == row) return;
    auto cellOf = [&](int r) -> TableViewCell* {
        auto it = shown_.find(r);
        return it == shown_.end() ? nullptr : it->second.get();
    };
    if (selected_)
        if (auto* cell = cellOf(*selected_)) cell->SetSelected(false);
    selected_ = row;
    if (selected_)
        if (auto* cell = cellOf(*selected_)) cell->SetSelected(true);
}

// Having no source, or one that throws, counts as not editable.
bool TableWidget::CanEdit(int row) {
    const auto source = source_;
    if (!source) return false;
    TableView self(this);
    return dispatch::RunGuarded(
        "ui: table source CanEditRow", [&] { return source->CanEditRow(self, PathOf(row)); }, false);
}

// Keeps at most one row open. The slide is clamped to the button's width, so dragging 200 pixels
// left stops at 80. The swipe state is set before PlaceRow, which reads it.
void TableWidget::Slide(int row, int slide) {
    if (swiped_ && *swiped_ != row) CloseSwipe();
    auto it = shown_.find(row);
    if (it == shown_.end() || !it->second) return;
    swiped_ = row;
    slide_ = std::clamp(slide, 0, kDeleteButtonWidth);
    TableViewCell& cell = *it->second;
    QWidget* widget = cell.Widget();
    // One button serves all rows and moves to whichever cell slides. If it is destroyed along with
    // a cell's widget, the QPointer turns null and a new one is made here.
    if (!deleteButton_) {
        deleteButton_ = new QPushButton(tr("Delete"));
        deleteButton_->setObjectName(kDeleteButtonName);
        deleteButton_->setStyleSheet("QPushButton { background: #ff3b30; color: white; border: none; }");
        connect(deleteButton_, &QPushButton::clicked, this, [this] {
            if (swiped_) CommitDelete(*swiped_);
        });
    }
    if (deleteButton_->parentWidget() != widget) deleteButton_->setParent(widget);
    PlaceRow(row, cell);
    // The button comes in from the right, just behind the content's right edge.
    deleteButton_->setGeometry(widget->width() - slide_, 0, kDeleteButtonWidth, widget->height());
    deleteButton_->raise();
    deleteButton_->setVisible(slide_ > 0);
}

void TableWidget::CloseSwipe() {
    if (!swiped_) return;
    const int row = *swiped_;
    // Cleared before PlaceRow, which would otherwise draw the row still slid open.
    swiped_.reset();
    slide_ = 0;
    if (deleteButton_) deleteButton_->hide();
    if (auto it = shown_.find(row); it != shown_.end() && it->second) PlaceRow(row, *it->second);
}

// The swipe closes before the source is asked, so that a DeleteRows call from inside the callback
// finds no row slid open.
void TableWidget::CommitDelete(int row) {
    const IndexPath path = PathOf(row);
    CloseSwipe();
    const auto source = source_;
    if (!source) return;
    TableView self(this);
    dispatch::RunGuarded("ui: table source CommitEditingStyle",
                         [&] { source->CommitEditingStyle(self, EditingStyle::Delete, path); });
}

void TableWidget::UserSelect(int row) {
    SetSelected(row);
    const auto source = source_;
    if (!source) return;
    TableView self(this);
    const IndexPath path = PathOf(row);
    // The source's handler may destroy this widget, so the signal is sent only if it still exists.
    const QPointer<TableWidget> alive(this);
    dispatch::RunGuarded("ui: table source RowSelected", [&] { source->RowSelected(self, path); });
    if (alive) emit clicked();
}

void TableWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
    LayoutRows();
}

void TableWidget::scrollContentsBy(int dx, int dy) {
    // A swipe in progress survives scrolling; otherwise an open row closes. Scrolling the viewport
    // moves the cell widgets along, then LayoutRows sets their exact places and fills the rows
    // that came in.
    if (gesture_ != Gesture::Swipe) CloseSwipe();
    viewport()->scroll(dx, dy);
    LayoutRows();
}

void TableWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Later moves are measured from the values recorded here, not from the previous event. A press
    // on an open row starts from its present slide.
    gesture_ = Gesture::Undecided;
    pressAt_ = event->position().toPoint();
    pressRow_ = RowAt(pressAt_);
    pressScroll_ = verticalScrollBar()->value();
    pressSlide_ = swiped_ && swiped_ == pressRow_ ? slide_ : 0;
    pressGeneration_ = generation_;
    event->accept();
}

void TableWidget::mouseMoveEvent(QMouseEvent* event) {
    if (gesture_ == Gesture::None || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // The row recorded at the press may mean other data by now, so the rest of the drag does
    // nothing.
    if (pressGeneration_ != generation_) gesture_ = Gesture::Ignored;
    const QPoint moved = event->position().toPoint() - pressAt_;
    if (gesture_ == Gesture::Undecided) {
        if (moved.manhattanLength() < QApplication::startDragDistance()) return;
        const bool sideways = std::abs(moved.x()) > std::abs(moved.y());
        // The direction is settled once, after the drag distance is passed. An open row can be
        // dragged either way, a closed one only to the left, and the source is asked only in that
        // last case.
        if (sideways && pressRow_ && (swiped_ == pressRow_ || (moved.x() < 0 && CanEdit(*pressRow_))))
            gesture_ = Gesture::Swipe;
        else if (!sideways)
            gesture_ = Gesture::Scroll;
        else
            gesture_ = Gesture::Ignored;
        if (gesture_ != Gesture::Swipe) CloseSwipe();
    }
    // Moving 30 pixels left makes moved.x() -30, which opens a closed row by 30; moving 30 pixels
    // up scrolls 30 further down the content.
    if (gesture_ == Gesture::Swipe)
        Slide(*pressRow_, pressSlide_ - moved.x());
    else if (gesture_ == Gesture::Scroll)
        verticalScrollBar()->setValue(pressScroll_ - moved.y());
    event->accept();
}

void TableWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || gesture_ == Gesture::None) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const Gesture gesture = pressGeneration_ == generation_ ? gesture_ : Gesture::Ignored;
    // Cleared before acting on the row, so that code run by UserSelect finds no gesture in
    // progress.
    gesture_ = Gesture::None;
    event->accept();
    if (gesture == Gesture::Undecided) {
        // A click closes an open Delete button, or else selects the row.
        if (swiped_)
            CloseSwipe();
        else if (pressRow_ && RowAt(event->position().toPoint()) == pressRow_)
            UserSelect(*pressRow_);
    } else if (gesture == Gesture::Swipe) {
        // The row snaps open from half the button's width, 40 of 80 pixels, and shut below that.
        if (slide_ >= kDeleteButtonWidth / 2)
            Slide(*pressRow_, kDeleteButtonWidth);
        else
            CloseSwipe();
    }
}

void TableWidget::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // Ties count as vertical, so only a mostly sideways turn is taken as a swipe.
    if (std::abs(delta.x()) <= std::abs(delta.y())) {
        CloseSwipe();
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // A sideways swipe on a touchpad (or a sideways wheel) over a row.
    const auto row = RowAt(event->position().toPoint());
    // Turns add up across events: -50, -50 and -20 over one row reach -120 and open it. A new
    // touchpad swipe or another row starts again from zero.
    if (event->phase() == Qt::ScrollBegin || row != wheelRow_) wheelSwipe_ = 0;
    wheelRow_ = row;
    wheelSwipe_ += delta.x();
    if (wheelSwipe_ <= -kWheelSwipe) {
        wheelSwipe_ = 0;
        if (row && CanEdit(*row)) Slide(*row, kDeleteButtonWidth);
    } else if (wheelSwipe_ >= kWheelSwipe) {
        wheelSwipe_ = 0;
        CloseSwipe();
    }
    event->accept();
}

void TableWidget::contextMenuEvent(QContextMenuEvent* event) {
    const auto row = RowAt(event->pos());
    if (!row || !CanEdit(*row)) {
        // Ignoring the event lets a parent widget offer its own menu.
        event->ignore();
        return;
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(tr("Delete"));
    // popup() returns at once, so rows may change while the menu is open; the captured generation
    // drops a choice whose row number has gone stale.
    connect(remove, &QAction::triggered, this, [this, r = *row, generation = generation_] {
        if (generation == generation_) CommitDelete(r);
    });
    menu->popup(event->globalPos());
    event->accept();
}

}  // namespace platform::ui

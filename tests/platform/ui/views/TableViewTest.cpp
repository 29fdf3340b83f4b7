/*
 * Runs a table with a real cell layout and checks its rows through scrolling, selection, deletion
 * and failures. Show loads the screen, then attaches a NameSource, whose list of names supplies
 * the rows and which records the selections and deletions reported to it. Tests change that list
 * directly and call ReloadData, or act as the user by sending mouse, wheel and menu events.
 * ExpectRowsShowTheirNames is the common check: it compares the cells on screen with the list and
 * the scroll position. The last test leaves the screen aside and checks which broken cell
 * descriptions are refused at load.
 */
#include "../UiFixture.h"

#include "platform/ui/storyboard/StoryboardError.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/TableViewSource.h"
#include "platform/ui/views/TableWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <functional>
#include <set>
#include <stdexcept>

namespace uitest {
namespace {

// A row of two labels and a button.
class TwoLineCell : public ui::TableViewCell {
public:
    std::unique_ptr<ui::Label> title;
    std::unique_ptr<ui::Label> detail;
    // Kept per cell, so a press handled by the wrong cell shows up in the wrong counter.
    int presses = 0;

    // Cells enter and leave the set with their own lifetime, so its size is the number alive now,
    // not the number ever made.
    TwoLineCell() { Made().insert(this); }
    ~TwoLineCell() override { Made().erase(this); }
    // Every cell alive, to count how many the table made.
    static std::set<TwoLineCell*>& Made() {
        // Created on first use and shared by all tests of the program; cells that outlive a test
        // would count in the next one.
        static std::set<TwoLineCell*> cells;
        return cells;
    }

    void PressAction(QObject*) { ++presses; }

    static std::vector<ui::OutletBinding> OutletTable() {
        return {ui::Outlet("title", &TwoLineCell::title), ui::Outlet("detail", &TwoLineCell::detail)};
    }
    static std::vector<ui::ActionBinding> ActionTable() {
        return {ui::Action("PressAction", &TwoLineCell::PressAction)};
    }
};

class TableScreen : public ui::ViewController {
public:
    std::unique_ptr<ui::TableView> table;
    std::vector<int> segueRows;  // the selected row when each segue was prepared

    // Records the selection as it stands at this moment, or -1 if there is none, which shows
    // whether the row was selected before the segue was prepared.
    void PrepareForSegue(ui::Segue&, QObject*) override {
        const auto selected = table->IndexPathForSelectedRow();
        segueRows.push_back(selected ? selected->Row : -1);
    }
    static std::vector<ui::OutletBinding> OutletTable() { return {ui::Outlet("table", &TableScreen::table)}; }
};

// The height of 44 is also the row height that the position checks count with. The title covers x
// 10 to 210 and y 2 to 22, clear of the button that starts at x 250.
constexpr const char* kCellLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QWidget" name="cell">
  <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>44</height></rect></property>
  <widget class="QLabel" name="title">
   <property name="geometry"><rect><x>10</x><y>2</y><width>200</width><height>20</height></rect></property>
  </widget>
  <widget class="QLabel" name="detail">
   <property name="geometry"><rect><x>10</x><y>22</y><width>200</width><height>20</height></rect></property>
  </widget>
  <widget class="QPushButton" name="press">
   <property name="geometry"><rect><x>250</x><y>6</y><width>60</width><height>32</height></rect></property>
  </widget>
 </widget>
</ui>
)";

// Ten rows of 44 points fit the table.
constexpr const char* kTableLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QWidget" name="root">
  <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>568</height></rect></property>
  <widget class="TableWidget" name="table">
   <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>440</height></rect></property>
   <property name="verticalScrollBarPolicy"><enum>Qt::ScrollBarAlwaysOff</enum></property>
  </widget>
 </widget>
</ui>
)";

// The segue leads back to scene T, so each click on a row presents a second TableScreen. That one
// has its own segueRows and does not disturb the list the tests read.
inline nlohmann::json TableStoryboard() {
    return nlohmann::json::parse(R"({
      "initialScene": "T",
      "scenes": [ { "identifier": "T", "class": "TableScreen", "layout": "Table.ui",
                    "segues": [ { "identifier": "open", "kind": "present", "destination": "T",
                                  "trigger": "table", "animated": false } ] } ],
      "cells": [ { "identifier": "TwoLine", "class": "TwoLineCell", "layout": "TwoLine.ui",
                   "actions": [ { "widget": "press", "handler": "PressAction" } ] } ]
    })");
}

std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("Bird " + std::to_string(i));
    return names;
}

// Rows from a list of names; records what the user did.
class NameSource : public ui::TableViewSource {
public:
    explicit NameSource(std::vector<std::string> names) : rows(std::move(names)) {}

    // The table does not watch this list; after changing it a test has to call ReloadData, or
    // DeleteRows as CommitEditingStyle does.
    std::vector<std::string> rows;
    bool editable = true;
    std::vector<int> selected;
    std::vector<int> deleted;
    std::function<void(int row)> beforeCell;

    int RowsInSection(ui::TableView&, int) override { return static_cast<int>(rows.size()); }
    ui::TableViewCell* GetCell(ui::TableView& table, const ui::IndexPath& path) override {
        // Runs before a cell is dequeued, so a hook that throws leaves no half-filled cell behind.
        if (beforeCell) beforeCell(path.Row);
        // The name must match the identifier in the storyboard's cells. A reused cell still has
        // the texts of its former row, so both labels have to be set each time.
        auto* cell = table.DequeueReusableCellAs<TwoLineCell>("TwoLine");
        cell->title->SetText(rows[path.Row]);
        cell->detail->SetText("about " + rows[path.Row]);
        return cell;
    }
    void RowSelected(ui::TableView&, const ui::IndexPath& path) override { selected.push_back(path.Row); }
    bool CanEditRow(ui::TableView&, const ui::IndexPath&) override { return editable; }
    void CommitEditingStyle(ui::TableView& table, ui::EditingStyle style, const ui::IndexPath& path) override {
        // Styles other than Delete leave the list and the table alone.
        if (style != ui::EditingStyle::Delete) return;
        deleted.push_back(path.Row);
        // The name is removed before the table is told, so RowsInSection already gives the smaller
        // count when the table asks for it.
        rows.erase(rows.begin() + path.Row);
        table.DeleteRows({path});
    }
};

// The caller states which buttons are held: a release passes none, while a move during a drag
// passes the left one.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

class TableViewTest : public UiTest {
protected:
    // The cell class goes through RegisterCell, not Register; a screen class named in a cell entry
    // is refused at load.
    TableViewTest() {
        Write("TwoLine.ui", kCellLayout);
        Write("Table.ui", kTableLayout);
        ui::ClassRegistry::Instance().Register<TableScreen>("TableScreen");
        ui::ClassRegistry::Instance().RegisterCell<TwoLineCell>("TwoLineCell");
    }

    // Shows the table screen with `rows` names.
    void Show(int rows) {
        // May be called again within one test: storyboard, screen and source are all replaced, so
        // records of earlier steps are gone.
        storyboard_ = Load(TableStoryboard());
        screen_ = std::dynamic_pointer_cast<TableScreen>(storyboard_->InstantiateViewController("T"));
        // The view must be loaded before Table() is used, because the table outlet is empty until
        // then.
        screen_->View()->show();
        source_ = std::make_shared<NameSource>(Names(rows));
        Table().SetSource(source_);
    }

    ui::TableView& Table() { return *screen_->table; }
    // Cells are placed and pointer events are read in the viewport's coordinates, so positions are
    // mapped to it and not to the table widget.
    QWidget* Viewport() { return static_cast<QAbstractScrollArea*>(Table().Widget())->viewport(); }
    // Null for a row that is off screen, so tests that go on to use the cell have to pick a
    // visible row.
    TwoLineCell* Cell(int row) { return dynamic_cast<TwoLineCell*>(Table().CellForRow({0, row})); }
    // A point on the row's title label, in viewport coordinates.
    QPoint On(int row) { return Cell(row)->Widget()->geometry().topLeft() + QPoint(20, 10); }

    // Presses on the row's title label and releases `moved` away from it;
    // the moves and the release go where the press went in the end, as Qt
    // does while the button is held.
    void Drag(int row, QPoint moved) {
        QWidget* label = Cell(row)->title->Widget();
        // Worked out before the press, while the row is still in its place; later the row may
        // slide or scroll away from under the pointer.
        const QPoint from = label->mapTo(Viewport(), QPoint(10, 10));
        SendMouse(label, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
        // The way is split into four moves, so a drag by -100 passes -25, -50 and -75 first and
        // looks like a gesture instead of a jump.
        for (int step = 1; step <= 4; ++step)
            SendMouse(Viewport(), QEvent::MouseMove, from + moved * step / 4, Qt::LeftButton);
        SendMouse(Viewport(), QEvent::MouseButtonRelease, from + moved, Qt::NoButton);
    }
    // Sends the moves as well, but all at the place of the press, so it also shows that moves
    // without distance do not turn a click into a drag.
    void Click(int row) { Drag(row, {}); }

    // Every row on screen shows its own name, and no row off screen has a cell.
    void ExpectRowsShowTheirNames() {
        const int top = static_cast<QAbstractScrollArea*>(Table().Widget())->verticalScrollBar()->value();
        for (int row = 0; row < static_cast<int>(source_->rows.size()); ++row) {
            // A row partly in view counts as on screen. At scroll 97, row 1 ends at 88 and is out,
            // row 2 ends at 132 and is in, and row 12 starts at 528, above the lower edge at 537:
            // eleven rows in all.
            const bool onScreen = (row + 1) * 44 > top && row * 44 < top + 440;
            TwoLineCell* cell = Cell(row);
            // A failed ASSERT leaves this helper but not the test that called it, so callers in a
            // loop have to look at HasFatalFailure.
            ASSERT_EQ(cell != nullptr, onScreen) << "row " << row << " at scroll " << top;
            if (!cell) continue;
            EXPECT_EQ(cell->title->Text(), source_->rows[row]);
            EXPECT_EQ(cell->detail->Text(), "about " + source_->rows[row]);
            EXPECT_EQ(cell->Widget()->y(), row * 44 - top);
            // With nothing selected the optional is empty and equals no path, so the check then
            // demands that no cell is marked.
            EXPECT_EQ(cell->Selected(), (Table().IndexPathForSelectedRow() == ui::IndexPath{0, row})) << "row " << row;
        }
    }

    std::shared_ptr<ui::Storyboard> storyboard_;
    std::shared_ptr<TableScreen> screen_;
    std::shared_ptr<NameSource> source_;
};

TEST_F(TableViewTest, EachRowShowsItsOwnOutletsAndRunsItsOwnActions) {
    Show(3);
    EXPECT_EQ(Table().NumberOfSections(), 1);
    EXPECT_EQ(Table().NumberOfRows(0), 3);
    ExpectRowsShowTheirNames();
    EXPECT_EQ(Cell(2)->Widget()->height(), 44);
    EXPECT_EQ(Cell(0)->ReuseIdentifier(), "TwoLine");

    // The same handler is wired in every row's cell, so the counters show that the click reached
    // the cell it belongs to.
    Cell(1)->Widget()->findChild<QPushButton*>("press")->click();
    EXPECT_EQ(Cell(0)->presses, 0);
    EXPECT_EQ(Cell(1)->presses, 1);
    EXPECT_EQ(Cell(2)->presses, 0);
    EXPECT_TRUE(source_->selected.empty()) << "a button in a row does not select the row";

    source_->rows = {"Swift"};
    // Going from three rows to one also checks that the cells of the two lost rows are gone.
    Table().ReloadData();
    EXPECT_EQ(Table().NumberOfRows(0), 1);
    ExpectRowsShowTheirNames();
}

TEST_F(TableViewTest, OnlyRowsOnScreenHaveCellsAndAReusedCellShowsItsNewRow) {
    Show(1000);
    // Ten rows fill the table exactly; one more is allowed, but nowhere near a cell for each of
    // the thousand rows.
    EXPECT_LE(TwoLineCell::Made().size(), 11u);
    // This row soon scrolls away, so the checks below see its mark leave with it instead of
    // staying on the reused cell.
    Table().SelectRow({0, 1});
    auto* bar = static_cast<QAbstractScrollArea*>(Table().Widget())->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 1000 * 44 - 440);

    // Used for comparing addresses alone from here on, since the cell may belong to another row
    // later.
    TwoLineCell* first = Cell(0);
    bool firstReused = false;
    // Steps that are not a whole number of rows, down to the end and by the wheel back up a little.
    for (int top = 0; top < bar->maximum(); top += 97) {
        bar->setValue(top);
        ExpectRowsShowTheirNames();
        // Without this a broken table would repeat its failure for each of about 450 scroll steps.
        if (HasFatalFailure()) return;
        // Starts at row 11, past the rows the first screen can show, so a match means the cell has
        // moved to a new row and not just stayed in its own.
        for (int row = 11; row < 1000 && !firstReused; ++row) firstReused = Cell(row) == first;
    }
    // The loop's last step is 449 * 97 = 43553, a little short of the maximum of 43560, so the end
    // is visited separately.
    bar->setValue(bar->maximum());
    ExpectRowsShowTheirNames();
    // A positive angle is a notch away from the user, which scrolls back up.
    QWheelEvent wheel(QPointF(100, 100), Viewport()->mapToGlobal(QPointF(100, 100)), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &wheel);
    EXPECT_LT(bar->value(), bar->maximum());
    ExpectRowsShowTheirNames();

    EXPECT_TRUE(firstReused);
    // Up to eleven rows can touch the view at once when it stands between rows, so this leaves
    // room for one spare cell.
    EXPECT_LE(TwoLineCell::Made().size(), 12u);
    EXPECT_EQ(Table().IndexPathForSelectedRow(), (ui::IndexPath{0, 1})) << "selection outlives scrolling";
    Table().ScrollToTop();
    EXPECT_EQ(bar->value(), 0);
    ExpectRowsShowTheirNames();
}

TEST_F(TableViewTest, AClickSelectsTheRowAndTellsTheSourceSelectionFromCodeDoesNot) {
    Show(20);
    Click(1);
    EXPECT_EQ(source_->selected, std::vector<int>{1});
    EXPECT_EQ(Table().IndexPathForSelectedRow(), (ui::IndexPath{0, 1}));
    EXPECT_EQ(screen_->segueRows, std::vector<int>{1}) << "the segue whose trigger is the table";
    ExpectRowsShowTheirNames();

    // Choosing another row takes the mark from the first, so one row at most is selected.
    Click(2);
    EXPECT_EQ(source_->selected, (std::vector<int>{1, 2}));
    EXPECT_FALSE(Cell(1)->Selected());
    EXPECT_TRUE(Cell(2)->Selected());

    Table().DeselectRow({0, 2});
    EXPECT_EQ(Table().IndexPathForSelectedRow(), std::nullopt);
    // Selecting and deselecting from code leaves the source's list at 1 and 2, which is checked
    // after the drag below.
    Table().SelectRow({0, 4});
    EXPECT_TRUE(Cell(4)->Selected());
    // A reload drops the selection, as the rows may no longer be the same ones.
    Table().ReloadData();
    EXPECT_EQ(Table().IndexPathForSelectedRow(), std::nullopt);

    // A drag up and down scrolls the table without selecting.
    Drag(5, {0, -100});
    // Twenty rows are 880 points high and 440 show, so there is room to scroll the full 100 that
    // the pointer moved.
    EXPECT_EQ(static_cast<QAbstractScrollArea*>(Table().Widget())->verticalScrollBar()->value(), 100);
    ExpectRowsShowTheirNames();
    EXPECT_EQ(source_->selected, (std::vector<int>{1, 2}));
    EXPECT_EQ(screen_->segueRows, (std::vector<int>{1, 2}));
}

TEST_F(TableViewTest, SwipeOrTheRowsMenuDeletesThatRow) {
    const auto deleteButton = [&]() -> QPushButton* {
        auto* button = Table().Widget()->findChild<QPushButton*>(ui::TableWidget::kDeleteButtonName);
        // A button that exists but is hidden counts as none, because the table may keep it for
        // later use.
        return button && button->isVisible() ? button : nullptr;
    };
    const auto sidewaysWheel = [&](int row, int angle) {
        const QPointF at = On(row);
        // The angle is in x alone, so the vertical scroll position has no part in it.
        QWheelEvent wheel(at, Viewport()->mapToGlobal(at), {}, {angle, 0}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Viewport(), &wheel);
    };
    const auto contextMenu = [&](int row) -> QMenu* {
        QWidget* label = Cell(row)->title->Widget();
        QContextMenuEvent event(QContextMenuEvent::Mouse, {5, 5}, label->mapToGlobal(QPoint(5, 5)));
        // Sent to the label and not to the table, as a real right click would be; Qt passes the
        // event up through the parents until one accepts it.
        QApplication::sendEvent(label, &event);
        return Table().Widget()->findChild<QMenu*>();
    };
    struct Case {
        const char* how;
        // Does no more than bring up the Delete button; the shared steps after it press the button
        // and check the result.
        std::function<void()> reveal;  // on row 2
    };
    const Case cases[] = {
        {"drag to the left",
         [&] {
             // The 3 points downwards check that a drag that is not quite level still counts as
             // sideways.
             Drag(2, {-90, 3});
         }},
        {"sideways swipe", [&] { sidewaysWheel(2, -120); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Show(5);
        c.reveal();
        QPushButton* button = deleteButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->parentWidget(), Cell(2)->Widget());
        // The title starts at x 10 in its row, so a negative place means that the contents moved
        // by more than 10 points.
        EXPECT_LT(Cell(2)->title->Widget()->mapTo(Cell(2)->Widget(), QPoint()).x(), 0) << "the row slid left";
        // Leads through CommitEditingStyle, which shortens the list and then tells the table, so
        // the checks below see both sides agree.
        button->click();
        EXPECT_EQ(source_->deleted, std::vector<int>{2});
        EXPECT_EQ(Table().NumberOfRows(0), 4);
        EXPECT_EQ(source_->rows, (std::vector<std::string>{"Bird 0", "Bird 1", "Bird 3", "Bird 4"}));
        ExpectRowsShowTheirNames();
        EXPECT_EQ(deleteButton(), nullptr);
    }

    {
        SCOPED_TRACE("the row's menu");
        Show(5);
        // The selected row lies below the one to be deleted, so its index has to drop from 4 to 3
        // for the selection to stay on the same name.
        Table().SelectRow({0, 4});
        QMenu* menu = contextMenu(3);
        ASSERT_NE(menu, nullptr);
        // Fatal, because the lines below use the first action.
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), "Delete");
        menu->actions()[0]->trigger();
        EXPECT_EQ(source_->deleted, std::vector<int>{3});
        EXPECT_EQ(Table().IndexPathForSelectedRow(), (ui::IndexPath{0, 3})) << "the selected row moved up";
        ExpectRowsShowTheirNames();
        // Triggering the action from code does not close the menu, so it is closed here before the
        // next block shows another table.
        menu->close();
    }
    {
        SCOPED_TRACE("a short drag, a click elsewhere and a row that cannot be deleted");
        Show(5);
        // Twenty points are too few to open the row, while the 90 used elsewhere are enough.
        Drag(1, {-20, 0});
        EXPECT_EQ(deleteButton(), nullptr);
        sidewaysWheel(1, -120);
        ASSERT_NE(deleteButton(), nullptr);
        Click(3);
        EXPECT_EQ(deleteButton(), nullptr);
        EXPECT_TRUE(source_->selected.empty()) << "the click only closed the Delete button";

        // With editing refused, all three ways are tried again: neither drag nor wheel may show
        // the button, and no menu may appear.
        source_->editable = false;
        Drag(1, {-90, 0});
        sidewaysWheel(1, -120);
        EXPECT_EQ(deleteButton(), nullptr);
        EXPECT_EQ(contextMenu(1), nullptr);
        EXPECT_TRUE(source_->deleted.empty());
    }
}

TEST_F(TableViewTest, ASourceThatFailsForOneRowLeavesThatRowEmpty) {
    // Starts with no rows, so that no cell is requested before the hook is in place; the names and
    // the hook then take effect with ReloadData.
    Show(0);
    source_->rows = Names(3);
    source_->beforeCell = [](int row) {
        if (row == 1) throw std::runtime_error("no bird");
    };
    // The exception must not come out of this call, and the row after the failing one still has to
    // be filled.
    Table().ReloadData();
    EXPECT_NE(Cell(0), nullptr);
    EXPECT_EQ(Cell(1), nullptr);
    EXPECT_EQ(Cell(2)->title->Text(), "Bird 2");
}

TEST_F(TableViewTest, CellLayoutsAreCheckedWhenTheStoryboardLoads) {
    using Json = nlohmann::json;
    struct Case {
        const char* what;
        std::function<void(Json&, std::string&)> change;
        std::string item;
    };
    auto replace = [](std::string& text, const std::string& from, const std::string& to) {
        // Throws if the layout does not contain the text, so a case cannot pass by leaving the
        // layout as it was.
        text.replace(text.find(from), from.size(), to);
    };
    // All cases edit the one cell entry at position 0 or its layout. For the doubled entry the
    // item is the identifier itself, since two cells may not share one.
    const Case cases[] = {
        {"unregistered cell class", [](Json& s, std::string&) { s["cells"][0]["class"] = "NoSuchCell"; }, "NoSuchCell"},
        {"a screen class as cell class", [](Json& s, std::string&) { s["cells"][0]["class"] = "TableScreen"; },
         "TableScreen"},
        {"missing layout file", [](Json& s, std::string&) { s["cells"][0]["layout"] = "Missing.ui"; }, "Missing.ui"},
        {"outlet missing from the layout", [&](Json&, std::string& l) { replace(l, "name=\"detail\"", "name=\"d\""); },
         "detail"},
        {"missing action handler", [](Json& s, std::string&) { s["cells"][0]["actions"][0]["handler"] = "Nope"; },
         "Nope"},
        {"missing action widget", [](Json& s, std::string&) { s["cells"][0]["actions"][0]["widget"] = "ghost"; },
         "ghost"},
        {"reuse identifier used twice", [](Json& s, std::string&) { s["cells"].push_back(s["cells"][0]); }, "TwoLine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json storyboard = TableStoryboard();
        std::string layout = kCellLayout;
        c.change(storyboard, layout);
        // Written for each case, because an earlier one may have left a changed layout in the
        // file.
        Write("TwoLine.ui", layout);
        try {
            Load(storyboard);
            ADD_FAILURE() << "loaded";
        } catch (const ui::StoryboardError& e) {
            EXPECT_EQ(e.Item(), c.item);
            const std::string message = e.what();
            // Whatever went wrong, the message has to say which cell it is about as well as the
            // item at fault.
            EXPECT_NE(message.find("cell \"TwoLine\""), std::string::npos) << message;
            EXPECT_NE(message.find("\"" + c.item + "\""), std::string::npos) << message;
        }
    }
    // The whole layout is put back so that loading has nothing to refuse and the unknown
    // identifier is what throws.
    Write("TwoLine.ui", kCellLayout);
    EXPECT_THROW(Load(TableStoryboard())->InstantiateCell("Ghost"), ui::StoryboardError);
}

}  // namespace
}  // namespace uitest

#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/storyboard/OutletBinding.h"

#include <QObject>
#include <QPointer>

#include <string>
#include <vector>

class QRect;
class QWidget;

namespace platform::ui {

// One row of a table view. A cell class derives from this, declares its
// outlets and actions as a screen does (OutletTable, ActionTable), and is
// registered under a class name; the storyboard makes it from a cell layout
// found by reuse identifier. A table view owns its cells and reuses those
// that scroll out, so a source sets every outlet a row shows each time it
// hands a cell out.
class TableViewCell : public QObject {
public:
    TableViewCell();
    ~TableViewCell() override;
    TableViewCell(const TableViewCell&) = delete;
    TableViewCell& operator=(const TableViewCell&) = delete;

    const std::string& ReuseIdentifier() const { return identifier_; }
    // The row: the cell layout's view, the separator line under it and, while
    // a swipe reveals it, the Delete button.
    QWidget* Widget() const;

    bool Selected() const { return selected_; }
    // The thin line under the row (when the table shows separators at all).
    bool SeparatorHidden() const { return separatorHidden_; }
    void SetSeparatorHidden(bool hidden);
    // Transparent (the table shows through) until set.
    graphics::Color BackgroundColor() const { return background_; }
    void SetBackgroundColor(const graphics::Color& color);

    // A cell class hides these with its own tables.
    static std::vector<OutletBinding> OutletTable() { return {}; }
    static std::vector<ActionBinding> ActionTable() { return {}; }

private:
    friend class Storyboard;
    friend class TableWidget;

    // Takes the loaded cell layout as the row's content.
    void Attach(std::string identifier, QWidget* content);
    // Places the row in the table; `slide` moves the content left by that much;
    // `separators`: whether the table shows separator lines.
    void Place(const QRect& rect, int slide, bool separators);
    void SetSelected(bool selected);
    void Paint();

    std::string identifier_;
    QPointer<QWidget> row_;
    QPointer<QWidget> content_;
    QPointer<QWidget> separator_;
    bool selected_ = false;
    bool separatorHidden_ = false;
    bool tableSeparators_ = true;
    graphics::Color background_{0, 0, 0, 0};
    graphics::Color painted_{0, 0, 0, 0};  // what the row's background shows now
};

}  // namespace platform::ui

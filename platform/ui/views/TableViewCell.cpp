/*
 * Builds and colours the widgets of one table row: an outer widget holding the content and a
 * separator line. Attach puts the content in, Place lays everything out, and colour changes go
 * through Paint.
 */
#include "platform/ui/views/TableViewCell.h"

#include "platform/graphics/QtColor.h"

#include <QPalette>
#include <QWidget>

namespace platform::ui {

namespace {

constexpr QColor kSeparatorColor(200, 199, 204);
constexpr int kSeparatorInset = 15;

constexpr graphics::Color kSelected{217, 217, 217, 255};

void Fill(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    // A fully transparent colour turns filling off, so what lies behind shows through.
    widget->setAutoFillBackground(color.alpha() > 0);
}

}  // namespace

TableViewCell::TableViewCell() : row_(new QWidget), separator_(new QWidget(row_)) { Fill(separator_, kSeparatorColor); }

// Deletes the content and separator with the row; if the row is already gone, the pointer is null
// and nothing happens.
TableViewCell::~TableViewCell() { delete row_.data(); }

QWidget* TableViewCell::Widget() const { return row_.data(); }

void TableViewCell::Attach(std::string identifier, QWidget* content) {
    identifier_ = std::move(identifier);
    content_ = content;
    content->setParent(row_);
    content->move(0, 0);
    // The content became a child later and would otherwise cover the line.
    separator_->raise();
}

void TableViewCell::Place(const QRect& rect, int slide, bool separators) {
    if (!row_) return;
    row_->setGeometry(rect);
    // A slide of 80 in a width of 320 leaves 80 uncovered at the right; the separator stays put.
    if (content_) content_->setGeometry(-slide, 0, rect.width(), rect.height());
    separator_->setGeometry(kSeparatorInset, rect.height() - 1, rect.width() - kSeparatorInset, 1);
    tableSeparators_ = separators;
    separator_->setVisible(tableSeparators_ && !separatorHidden_);
}

void TableViewCell::SetSeparatorHidden(bool hidden) {
    separatorHidden_ = hidden;
    if (separator_) separator_->setVisible(tableSeparators_ && !separatorHidden_);
}

void TableViewCell::SetBackgroundColor(const graphics::Color& color) {
    background_ = color;
    Paint();
}

void TableViewCell::SetSelected(bool selected) {
    selected_ = selected;
    Paint();
}

void TableViewCell::Paint() {
    // A new palette reaches every widget of the row: only when it changes,
    // not each time a scrolled row is handed out or back.
    const graphics::Color color = selected_ ? kSelected : background_;
    if (!row_ || color == painted_) return;
    painted_ = color;
    Fill(row_, graphics::ToQColor(color));
}

}  // namespace platform::ui

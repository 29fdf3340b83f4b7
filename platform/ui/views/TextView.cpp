#include "platform/ui/views/TextView.h"

#include "platform/graphics/QtColor.h"
#include "platform/ui/views/TextInputEvents.h"

#include <QScrollBar>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace platform::ui {

bool TextView::Accepts(const QMetaObject& meta) { return meta.inherits(&QTextEdit::staticMetaObject); }

QTextEdit* TextView::text() const { return qobject_cast<QTextEdit*>(widget_.data()); }

std::unique_ptr<TextView> TextView::AddTo(View& parent, const Rect& frame) {
    QWidget* host = parent.Widget();
    if (!host) return nullptr;
    auto* edit = new QTextEdit(host);
    edit->setAcceptRichText(false);
    auto view = std::make_unique<TextView>(edit);
    view->SetFrame(frame);
    edit->raise();
    edit->show();
    return view;
}

std::string TextView::Text() const { return text() ? text()->toPlainText().toStdString() : std::string(); }

void TextView::SetText(const std::string& value) {
    if (auto* t = text()) t->setPlainText(QString::fromStdString(value));
}

void TextView::ScrollToEnd() {
    if (auto* t = text()) {
        t->moveCursor(QTextCursor::End);
        t->ensureCursorVisible();
    }
}

void TextView::ScrollToTop() {
    auto* t = text();
    if (!t) return;
    QTextCursor start = t->textCursor();
    start.movePosition(QTextCursor::Start);
    t->setTextCursor(start);
    t->verticalScrollBar()->setValue(0);
}

void TextView::FitWholeLines() {
    auto* t = text();
    if (!t) return;
    t->ensurePolished();  // the layout's style sheet sets the font
    // A line as the document lays it out (whole pixels), not the font's exact height.
    QTextLayout probe(QStringLiteral("Xg"), t->document()->defaultFont());
    probe.beginLayout();
    QTextLine first = probe.createLine();
    first.setLineWidth(t->width());
    probe.endLayout();
    const double line = first.height();
    if (line <= 0) return;
    // The margin under the last line shows only when scrolled to the end:
    // at rest it would show the top of the next line.
    const double above = t->document()->documentMargin() + 2 * t->frameWidth();
    const int lines = std::max(1, static_cast<int>((t->height() - above) / line));
    Rect frame = Frame();
    frame.Height = std::ceil(above + lines * line);
    SetFrame(frame);
}

bool TextView::Editable() const { return text() && !text()->isReadOnly(); }

void TextView::SetEditable(bool editable) {
    if (auto* t = text()) t->setReadOnly(!editable);
}

graphics::Color TextView::TextColor() const {
    if (!text()) return {};
    return graphics::FromQColor(text()->palette().color(QPalette::Text));
}

void TextView::SetTextColor(const graphics::Color& color) {
    auto* t = text();
    if (!t) return;
    QPalette palette = t->palette();
    const QColor shown = graphics::ToQColor(color);
    palette.setColor(QPalette::Text, shown);
    // A fainter shade of the text: on a field where the text reads well, so
    // does the placeholder, which Qt's own half-black does not on a dark field.
    QColor placeholder = shown;
    placeholder.setAlphaF(shown.alphaF() * kPlaceholderOpacity);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    t->setPalette(palette);
}

void TextView::SetBeginEditingHandler(std::function<void()> handler) {
    if (auto* t = text()) TextInputEvents::Of(t)->BeganEditing = std::move(handler);
}

void TextView::SetEndEditingHandler(std::function<void()> handler) {
    if (auto* t = text()) TextInputEvents::Of(t)->EndedEditing = std::move(handler);
}

}  // namespace platform::ui

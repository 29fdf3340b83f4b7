#pragma once

#include "platform/ui/views/View.h"

#include <functional>
#include <memory>
#include <string>

class QTextEdit;

namespace platform::ui {

// Outlet wrapper for a scrolling plain-text view (a QTextEdit in the
// layout), read-only or editable. Editing begins when an editable view takes
// the keyboard focus and ends when it loses it.
class TextView : public View {
public:
    static constexpr const char* kKind = "text view";

    explicit TextView(QWidget* widget) : View(widget) {}
    static bool Accepts(const QMetaObject& meta);

    // A new text view with `frame`, added on top of `parent`'s subviews; null
    // when the parent's widget is gone.
    static std::unique_ptr<TextView> AddTo(View& parent, const Rect& frame);

    std::string Text() const;
    void SetText(const std::string& text);
    // Scrolls so that the end of the text shows.
    void ScrollToEnd();
    // Shows the text from its first line, the cursor there.
    void ScrollToTop();
    // Makes the view just high enough for the whole lines that fit in its
    // height now, so that none shows cut in half at its bottom edge.
    void FitWholeLines();
    bool Editable() const;
    void SetEditable(bool editable);
    // The placeholder shown while the view is empty takes this share of the text colour's opacity.
    static constexpr double kPlaceholderOpacity = 0.75;

    graphics::Color TextColor() const;
    void SetTextColor(const graphics::Color& color);

    // Setting a handler replaces the one set before.
    void SetBeginEditingHandler(std::function<void()> handler);
    void SetEndEditingHandler(std::function<void()> handler);

private:
    QTextEdit* text() const;
};

}  // namespace platform::ui

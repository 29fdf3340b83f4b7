#pragma once

#include "platform/ui/views/View.h"

#include <memory>
#include <string>

class QLabel;

namespace platform::ui {

// Outlet wrapper for a text label (a QLabel in the layout).
class Label : public View {
public:
    static constexpr const char* kKind = "label";
    static constexpr const char* kTextColorProperty = "textColor";
    // A layout property: the label keeps its whole text in its frame (see FitTextWithin).
    static constexpr const char* kMinimumFontSizeProperty = "minimumFontSize";

    explicit Label(QWidget* widget) : View(widget) {}
    static bool Accepts(const QMetaObject& meta);
    // A new label with that frame, for a view that code makes (a picker's row
    // view); wrap it in a Label to fill it.
    static std::unique_ptr<QWidget> Create(const Rect& frame);

    std::string Text() const;
    // Shown as plain text, with the controls that reorder text taken out (ShownText).
    void SetText(const std::string& text);
    graphics::Color TextColor() const;
    void SetTextColor(const graphics::Color& color);

    enum class TextAlignment { Left, Center, Right };
    TextAlignment Alignment() const;
    void SetAlignment(TextAlignment alignment);

    // The font family and its size in points (the window's pixels).
    std::string FontName() const;
    double FontSize() const;
    void SetFont(const std::string& name, double size);
    // Makes the font smaller, down to `minimumSize`, until the text fits the label's width.
    void ShrinkFontToFit(double minimumSize);
    // From now on, and whenever its frame changes, the label shows its whole
    // text inside its frame: the type shrinks down to `minimumSize`, then the
    // text wraps when the label wraps and has the lines for it, and otherwise
    // ends with "…". Text() stays the whole text.
    void FitTextWithin(double minimumSize);

    // Applies the label properties that a layout set on `widget`.
    static void ApplyLayoutProperties(QWidget* widget);

private:
    QLabel* label() const;
};

}  // namespace platform::ui

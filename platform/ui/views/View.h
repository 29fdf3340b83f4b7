#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/views/Point.h"
#include "platform/ui/views/Rect.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace platform::ui {

class GestureRecognizer;

// Outlet wrapper for any view. It does not own the widget (the screen's view
// tree does); once the widget is gone every call is a no-op and reads give
// defaults. Alpha, frame, centre and bounds are animated when set inside
// ViewAnimation::Animate; reads give the new value at once.
class View {
public:
    static constexpr const char* kKind = "view";
    // Widget properties a layout may set (as dynamic properties) for its views.
    static constexpr const char* kAlphaProperty = "alpha";
    static constexpr const char* kBackgroundColorProperty = "backgroundColor";

    explicit View(QWidget* widget) : widget_(widget) {}
    virtual ~View() = default;

    // Whether a widget of this meta-class can stand behind this kind of outlet.
    static bool Accepts(const QMetaObject& meta);

    QWidget* Widget() const { return widget_.data(); }

    bool Hidden() const;
    void SetHidden(bool hidden);
    // Whether touches reach the view and its subviews (they do unless turned off).
    bool UserInteractionEnabled() const;
    void SetUserInteractionEnabled(bool enabled);
    // 0 (transparent, and then also deaf to clicks) to 1 (opaque).
    double Alpha() const;
    void SetAlpha(double alpha);
    Rect Frame() const;
    void SetFrame(const Rect& frame);
    Point Center() const;
    void SetCenter(const Point& center);
    // Origin (0, 0) and the frame's size; a scrolling view's origin is its
    // scroll position. Setting it resizes the view about its centre and
    // scrolls a scrolling view to the origin.
    Rect Bounds() const;
    void SetBounds(const Rect& bounds);
    graphics::Color BackgroundColor() const;  // transparent when none was set
    void SetBackgroundColor(const graphics::Color& color);

    // Attaches `recognizer` to the view; it lives as long as the widget. Null
    // (and the recognizer dropped) when the widget is gone.
    template <class Recognizer>
    Recognizer* AddGestureRecognizer(std::unique_ptr<Recognizer> recognizer) {
        Recognizer* added = recognizer.get();
        return Attach(std::unique_ptr<GestureRecognizer>(std::move(recognizer))) ? added : nullptr;
    }

    // Takes the keyboard focus away from this view and its subviews: editing
    // in them ends.
    void EndEditing();
    // Gives up the keyboard focus when this view holds it.
    void ResignFirstResponder();

    // Applies the view properties that a layout set on `widget`.
    static void ApplyLayoutProperties(QWidget* widget);

protected:
    QPointer<QWidget> widget_;

private:
    bool Attach(std::unique_ptr<GestureRecognizer> recognizer);
};

}  // namespace platform::ui

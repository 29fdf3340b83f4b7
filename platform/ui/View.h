#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/Point.h"
#include "platform/ui/Rect.h"

#include <QPointer>
#include <QWidget>

namespace platform::ui {

// Outlet wrapper for any view. It does not own the widget (the screen's view
// tree does); once the widget is gone every call is a no-op and reads give
// defaults.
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
    // 0 (transparent, and then also deaf to clicks) to 1 (opaque).
    double Alpha() const;
    void SetAlpha(double alpha);
    Rect Frame() const;
    void SetFrame(const Rect& frame);
    Point Center() const;
    void SetCenter(const Point& center);
    graphics::Color BackgroundColor() const;  // transparent when none was set
    void SetBackgroundColor(const graphics::Color& color);

    // Applies the view properties that a layout set on `widget`.
    static void ApplyLayoutProperties(QWidget* widget);

protected:
    QPointer<QWidget> widget_;
};

}  // namespace platform::ui

#pragma once

#include "platform/ui/views/View.h"

namespace screens {

// A view that only reports its life on the console; no layout uses it yet.
class NotificationView : public platform::ui::View {
public:
    static constexpr const char* kKind = "notification view";
    static constexpr const char* kMadeLine = "NotificationView: made";
    static constexpr const char* kAwakeLine = "NotificationView: loaded from its layout";
    static constexpr const char* kLayoutLine = "NotificationView: laid out";
    static constexpr const char* kShownLine = "NotificationView: shown";
    static constexpr const char* kHiddenLine = "NotificationView: hidden";

    explicit NotificationView(QWidget* widget);

    void AwakeFromLayout();
    void LayoutSubviews();
    void SetShown(bool shown);
};

}  // namespace screens

/*
 * Writes a fixed log line for each of the view's life events.
 */
#include "screens/info/NotificationView.h"

#include "core/support/Logger.h"

namespace screens {

NotificationView::NotificationView(QWidget* widget) : View(widget) { core::Logger::Log(kMadeLine); }

void NotificationView::AwakeFromLayout() { core::Logger::Log(kAwakeLine); }

void NotificationView::LayoutSubviews() { core::Logger::Log(kLayoutLine); }

// The flag only chooses the line; the view's visibility stays as it is.
void NotificationView::SetShown(bool shown) { core::Logger::Log(shown ? kShownLine : kHiddenLine); }

}  // namespace screens

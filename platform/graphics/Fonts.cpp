#include "platform/graphics/Fonts.h"

#include "platform/dispatch/ThreadPool.h"

#include <QFontDatabase>
#include <QStringList>

namespace platform::graphics {

void Fonts::LoadInBackground() {
    // Qt's font database serialises its readers, so fonts used on the main
    // thread meanwhile see it either not yet read or whole.
    dispatch::ThreadPool::Shared().Post([] { QFontDatabase::families(); });
}

}  // namespace platform::graphics

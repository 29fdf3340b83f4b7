/*
 * Holds the hook interface's virtual destructor, which anchors its vtable here.
 */
#include "recognition/RecordingSessionHooks.h"

namespace recognition {

RecordingSessionHooks::~RecordingSessionHooks() = default;

}  // namespace recognition

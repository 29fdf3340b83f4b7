/*
 * Asks the platform's Bundle for the version on each call, keeping no copy.
 */
#include "core/support/AppInfo.h"

#include "platform/Bundle.h"
#include "platform/Platform.h"

namespace core {

std::string AppInfo::GetVersion() { return platform::Platform::Instance().Get<platform::Bundle>()->Version(); }

}  // namespace core

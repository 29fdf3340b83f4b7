#include "platform/Platform.h"

namespace platform {

Platform& Platform::Instance() {
    static Platform* instance = new Platform();  // services may be used during static destruction
    return *instance;
}

void Platform::Reset() {
    std::unordered_map<std::type_index, std::shared_ptr<void>> old;
    {
        std::lock_guard lock(mutex_);
        old.swap(services_);
    }
    // Destroyed outside the lock: a service's destructor may use the platform.
}

}  // namespace platform

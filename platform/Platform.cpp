#include "platform/Platform.h"

#include "platform/analytics/Kit.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/net/HttpClient.h"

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

void Platform::Shutdown() {
    // In this order: the usage events still queued go out while the client and
    // the pool can take them; the scheduler hands ticks to the pool, and the
    // HTTP client completes its requests there.
    if (auto kit = Find<analytics::Kit>()) kit->Flush();
    if (auto scheduler = Find<dispatch::Scheduler>()) scheduler->Shutdown();
    if (auto http = Find<net::HttpClient>()) http->Shutdown();
    dispatch::ThreadPool::Shared().Shutdown();
}

}  // namespace platform

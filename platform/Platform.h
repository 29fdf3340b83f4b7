#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace platform {

// Composition root: the active implementation of each platform service.
// Get<T>() gives the installed implementation, or makes T::CreateDefault() on
// first use; tests install doubles with Install<T>() and start clean with Reset().
class Platform {
public:
    static Platform& Instance();

    template <class T>
    std::shared_ptr<T> Get() {
        const std::type_index key(typeid(T));
        {
            std::lock_guard lock(mutex_);
            if (auto it = services_.find(key); it != services_.end() && it->second)
                return std::static_pointer_cast<T>(it->second);
        }
        // Made outside the lock: a service's constructor may ask for others.
        // When two threads race, the first one installed wins.
        std::shared_ptr<void> made = T::CreateDefault();
        std::lock_guard lock(mutex_);
        auto& slot = services_[key];
        if (!slot) slot = std::move(made);
        return std::static_pointer_cast<T>(slot);
    }

    template <class T>
    void Install(std::shared_ptr<T> service) {
        std::lock_guard lock(mutex_);
        services_[std::type_index(typeid(T))] = std::move(service);
    }

    // Test only: forgets every installed service.
    void Reset();

    // At exit, before the objects that background work may touch are
    // destroyed: writes out the usage events still queued, stops the
    // scheduler (no more timer ticks), then the HTTP client
    // (its open requests fail), then the worker pool once it has run what was
    // handed to it. Posted work from then on is dropped.
    void Shutdown();

private:
    // The installed service, or null; makes none.
    template <class T>
    std::shared_ptr<T> Find() {
        std::lock_guard lock(mutex_);
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }

    std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
};

}  // namespace platform

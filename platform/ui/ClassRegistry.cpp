#include "platform/ui/ClassRegistry.h"

namespace platform::ui {

ClassRegistry& ClassRegistry::Instance() {
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::ResetForTest() {
    auto& registry = Instance();
    std::lock_guard lock(registry.mutex_);
    registry.classes_.clear();
}

void ClassRegistry::Add(ClassInfo info) {
    std::lock_guard lock(mutex_);
    auto name = info.Name;
    classes_.insert_or_assign(std::move(name), std::move(info));
}

std::optional<ClassInfo> ClassRegistry::Find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = classes_.find(name);
    if (it == classes_.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform::ui

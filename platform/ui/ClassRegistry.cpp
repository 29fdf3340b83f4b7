/*
 * Keeps screen classes and cell classes in two maps by name, both behind one mutex. Lookups return
 * copies, so a caller can go on using an entry's factory and bindings without the lock, even after
 * it is replaced or cleared.
 */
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
    registry.cells_.clear();
}

void ClassRegistry::Add(ClassInfo info) {
    std::lock_guard lock(mutex_);
    // The key is copied out first, so that it does not refer into the info being moved from.
    auto name = info.Name;
    classes_.insert_or_assign(std::move(name), std::move(info));
}

std::optional<ClassInfo> ClassRegistry::Find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = classes_.find(name);
    if (it == classes_.end()) return std::nullopt;
    return it->second;
}

void ClassRegistry::AddCell(CellClassInfo info) {
    std::lock_guard lock(mutex_);
    auto name = info.Name;
    cells_.insert_or_assign(std::move(name), std::move(info));
}

std::optional<CellClassInfo> ClassRegistry::FindCell(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = cells_.find(name);
    if (it == cells_.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform::ui

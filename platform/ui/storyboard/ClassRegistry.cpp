/*
 * Keeps screen and cell classes in two maps behind one mutex, so a screen and a cell may share a
 * name. Registration overwrites under the lock, and lookup hands out a copy.
 */
#include "platform/ui/storyboard/ClassRegistry.h"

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

// Takes no lock itself: the caller must already hold mutex_.
template <class Info>
void ClassRegistry::Put(std::map<std::string, Info>& into, Info info) {
    // Copied out first, since info is moved from in the same call that needs the key.
    auto name = info.Name;
    into.insert_or_assign(std::move(name), std::move(info));
}

template <class Info>
std::optional<Info> ClassRegistry::Get(const std::map<std::string, Info>& from, const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = from.find(name);
    if (it == from.end()) return std::nullopt;
    // A copy, so it stays usable after the lock is released and the entry replaced or cleared.
    return it->second;
}

void ClassRegistry::Add(ClassInfo info) {
    std::lock_guard lock(mutex_);
    Put(classes_, std::move(info));
}

std::optional<ClassInfo> ClassRegistry::Find(const std::string& name) const { return Get(classes_, name); }

void ClassRegistry::AddCell(CellClassInfo info) {
    std::lock_guard lock(mutex_);
    Put(cells_, std::move(info));
}

std::optional<CellClassInfo> ClassRegistry::FindCell(const std::string& name) const { return Get(cells_, name); }

}  // namespace platform::ui

#pragma once

#include "platform/ui/ClassInfo.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::ui {

// Screen classes by the name a storyboard uses for them. Each layer registers
// its own classes at start (explicitly: static libraries drop unused
// self-registering objects).
class ClassRegistry {
public:
    static ClassRegistry& Instance();
    static void ResetForTest();

    // Registers `Screen` (default-constructible, with static OutletTable() and
    // ActionTable()) under `name`; a second registration replaces the first.
    template <class Screen>
    void Register(const std::string& name) {
        Add({name, [] { return Screen::template Make<Screen>(); }, Screen::OutletTable(), Screen::ActionTable()});
    }

    void Add(ClassInfo info);
    std::optional<ClassInfo> Find(const std::string& name) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, ClassInfo> classes_;
};

}  // namespace platform::ui

#pragma once

#include "platform/ui/storyboard/ClassInfo.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::ui {

// Screen and table cell classes by the name a storyboard uses for them. Each
// layer registers its own classes at start (explicitly: static libraries drop
// unused self-registering objects).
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

    // Registers the table cell class `Cell` (a default-constructible
    // TableViewCell, with static OutletTable() and ActionTable()) under `name`.
    template <class Cell>
    void RegisterCell(const std::string& name) {
        AddCell({name, [] { return std::make_unique<Cell>(); }, Cell::OutletTable(), Cell::ActionTable()});
    }

    void Add(ClassInfo info);
    std::optional<ClassInfo> Find(const std::string& name) const;
    void AddCell(CellClassInfo info);
    std::optional<CellClassInfo> FindCell(const std::string& name) const;

private:
    template <class Info>
    static void Put(std::map<std::string, Info>& into, Info info);
    template <class Info>
    std::optional<Info> Get(const std::map<std::string, Info>& from, const std::string& name) const;

    mutable std::mutex mutex_;
    std::map<std::string, ClassInfo> classes_;
    std::map<std::string, CellClassInfo> cells_;
};

}  // namespace platform::ui

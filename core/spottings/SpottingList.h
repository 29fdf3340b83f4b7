#pragma once

#include "core/spottings/Spotting.h"

#include <memory>
#include <vector>

namespace core {

// The spottings in insertion order. Screens hold the very objects.
class SpottingList {
public:
    using ItemList = std::vector<std::shared_ptr<Spotting>>;

    SpottingList() = default;

    const ItemList& Items() const { return items_; }
    ItemList& Items() { return items_; }
    void SetItems(ItemList value) { items_ = std::move(value); }

    void Add(std::shared_ptr<Spotting> spotting);
    // Removes the first occurrence of that very object; nothing when absent.
    void Remove(const std::shared_ptr<Spotting>& spotting);

private:
    ItemList items_;
};

}  // namespace core

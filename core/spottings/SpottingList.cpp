/*
 * Keeps the list's order: additions go last, a removal closes the gap, and neither checks for null
 * or duplicates.
 */
#include "core/spottings/SpottingList.h"

#include <algorithm>

namespace core {

void SpottingList::Add(std::shared_ptr<Spotting> spotting) { items_.push_back(std::move(spotting)); }

void SpottingList::Remove(const std::shared_ptr<Spotting>& spotting) {
    const auto it = std::find(items_.begin(), items_.end(), spotting);
    if (it != items_.end()) items_.erase(it);
}

}  // namespace core

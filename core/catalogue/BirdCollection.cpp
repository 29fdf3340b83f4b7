/*
 * Holds the catalogue as a shared pointer to a list that is never altered, and searches, sorts and
 * filters it. SetBirds replaces the pointer instead of editing the list, so copies of the
 * collection and earlier filter results keep the birds they had.
 */
#include "core/catalogue/BirdCollection.h"

#include <algorithm>

#include "platform/TextCollator.h"

namespace core {

// Starts with an empty list, not a null pointer, because the readers dereference birds_ unchecked.
BirdCollection::BirdCollection() : birds_(std::make_shared<const BirdList>()) {}

void BirdCollection::SetBirds(BirdList birds) { birds_ = std::make_shared<const BirdList>(std::move(birds)); }

BirdPtr BirdCollection::FindByKey(std::optional<std::string_view> key) const {
    for (const BirdPtr& bird : *birds_) {
        const auto& own = bird->Key();
        // Both absent counts as a match; the texts are compared only when both are present.
        if (own.has_value() == key.has_value() && (!own || *own == *key)) return bird;
    }
    return nullptr;
}

BirdPtr BirdCollection::FindByName(std::optional<std::string_view> name) const {
    if (!name) return nullptr;
    for (const BirdPtr& bird : *birds_) {
        if (bird->Name() && *bird->Name() == *name) return bird;
    }
    return nullptr;
}

std::vector<std::optional<std::string>> BirdCollection::GetNames() const {
    std::vector<std::optional<std::string>> names;
    names.reserve(birds_->size());
    for (const BirdPtr& bird : *birds_) names.push_back(bird->Name());
    return names;
}

std::vector<std::optional<std::string>> BirdCollection::GetNameList() const {
    auto names = GetNames();
    const platform::TextCollator collator;
    // An absent name sorts before every text, as a null does in the default comparison.
    std::stable_sort(names.begin(), names.end(), [&collator](const auto& a, const auto& b) {
        if (!a || !b) return !a && b;
        return collator.Compare(*a, *b) < 0;
    });
    // Added after the sort, so the locale's order cannot move it.
    names.emplace_back(kOtherBirdEntry);
    return names;
}

std::shared_ptr<const BirdList> BirdCollection::FilterByColors(const std::vector<std::string>& colours) const {
    // HasAnyColor is false for an empty list, so without this line choosing no colour would give
    // no birds.
    if (colours.empty()) return birds_;
    auto matching = std::make_shared<BirdList>();
    for (const BirdPtr& bird : *birds_) {
        if (bird->HasAnyColor(colours)) matching->push_back(bird);
    }
    return matching;
}

}  // namespace core

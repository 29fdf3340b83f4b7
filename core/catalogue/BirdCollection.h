#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/Bird.h"

namespace core {

using BirdPtr = std::shared_ptr<const Bird>;
using BirdList = std::vector<BirdPtr>;

// The whole catalogue in catalogue order. Lookups are linear scans and never
// fail: an unknown key or name gives nullptr. Copies share the same list.
class BirdCollection {
public:
    // Always the last entry of GetNameList: lets a chooser offer a bird outside the catalogue.
    static constexpr std::string_view kOtherBirdEntry = "Other bird";

    BirdCollection();

    const BirdList& Birds() const { return *birds_; }
    void SetBirds(BirdList birds);

    // First bird whose Key equals key exactly; an absent key finds a bird without a key.
    BirdPtr FindByKey(std::optional<std::string_view> key) const;
    // First bird whose stored Name equals name exactly; an absent name finds nothing.
    BirdPtr FindByName(std::optional<std::string_view> name) const;

    // Every Name in catalogue order, duplicates and absent names kept.
    std::vector<std::optional<std::string>> GetNames() const;
    // Every Name sorted for the user's locale (absent names first), then kOtherBirdEntry.
    std::vector<std::optional<std::string>> GetNameList() const;

    // Birds having any of the colours, in catalogue order. For an empty list
    // this is the collection's own Birds list, shared rather than copied.
    std::shared_ptr<const BirdList> FilterByColors(const std::vector<std::string>& colours) const;

private:
    std::shared_ptr<const BirdList> birds_;
};

}  // namespace core

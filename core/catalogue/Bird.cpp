#include "core/catalogue/Bird.h"

#include <stdexcept>

#include "core/catalogue/DisplayText.h"

namespace core {

namespace {

using nlohmann::json;

const json* Member(const json& record, std::string_view name) {
    const auto it = record.find(name);
    if (it == record.end() || it->is_null()) return nullptr;
    return &*it;
}

void RequireObject(const json& value, std::string_view what) {
    if (!value.is_object()) throw std::invalid_argument(std::string(what) + " is not a JSON object");
}

std::optional<std::string> Text(const json& record, std::string_view name) {
    const json* value = Member(record, name);
    if (!value) return std::nullopt;
    return value->get<std::string>();
}

std::int32_t Integer(const json& record, std::string_view name) {
    const json* value = Member(record, name);
    return value ? value->get<std::int32_t>() : 0;
}

bool Flag(const json& record, std::string_view name) {
    const json* value = Member(record, name);
    return value ? value->get<bool>() : false;
}

json Raw(const json& record, std::string_view name) {
    const json* value = Member(record, name);
    return value ? *value : json();
}

template <class Item, class Read>
std::optional<std::vector<Item>> List(const json& record, std::string_view name, Read read) {
    const json* value = Member(record, name);
    if (!value) return std::nullopt;
    if (!value->is_array()) throw std::invalid_argument(std::string(name) + " is not a JSON array");
    std::vector<Item> items;
    items.reserve(value->size());
    for (const json& element : *value) items.push_back(read(element));
    return items;
}

}  // namespace

Bird::Bird(std::optional<std::string> key, std::optional<std::string> name, std::optional<std::string> extraText,
           std::optional<std::string> description)
    : key_(std::move(key)),
      name_(std::move(name)),
      extraText_(std::move(extraText)),
      description_(std::move(description)) {}

Bird Bird::FromJson(const nlohmann::json& record) {
    RequireObject(record, "A bird record");
    Bird bird(Text(record, kKeyMember), Text(record, kNameMember), Text(record, kExtraTextMember),
              Text(record, kDescriptionMember));
    bird.scientificName_ = Raw(record, kScientificNameMember);
    bird.length_ = Integer(record, kLengthMember);
    bird.migrant_ = Flag(record, kMigrantMember);
    bird.habitats_ = Raw(record, kHabitatsMember);
    bird.crested_ = Flag(record, kCrestedMember);
    bird.weight_ = Integer(record, kWeightMember);
    bird.family_ = Raw(record, kFamilyMember);
    bird.order_ = Raw(record, kOrderMember);
    bird.drawing_ = Raw(record, kDrawingMember);
    bird.colours_ = List<std::string>(record, kColoursMember, [](const json& colour) {
        return colour.get<std::string>();
    });
    bird.song_ = Raw(record, kSongMember);
    bird.otherNames_ = Raw(record, kOtherNamesMember);
    bird.status_ = Raw(record, kStatusMember);
    bird.links_ = Raw(record, kLinksMember);
    bird.notes_ = Raw(record, kNotesMember);
    bird.sounds_ = List<BirdFileItem>(record, kSoundsMember, [](const json& entry) {
        RequireObject(entry, "A sound entry");
        return BirdFileItem{Text(entry, kFileNameMember), Text(entry, kDetailMember)};
    });
    bird.images_ = List<BirdTextItem>(record, kImagesMember, [](const json& entry) {
        RequireObject(entry, "A picture entry");
        return BirdTextItem{Text(entry, kFileNameMember), Text(entry, kDetailMember),
                            Text(entry, kExtraDetailMember)};
    });
    return bird;
}

bool Bird::HasAnyColor(const std::vector<std::string>& wanted) const {
    if (!colours_ || colours_->empty()) return false;
    std::vector<std::string> wantedForms;
    wantedForms.reserve(wanted.size());
    for (const std::string& want : wanted) wantedForms.push_back(DisplayText::Of(want));
    for (const std::string& colour : *colours_) {
        const std::string own = DisplayText::Of(colour);
        for (const std::string& want : wantedForms) {
            if (own == want) return true;
        }
    }
    return false;
}

}  // namespace core

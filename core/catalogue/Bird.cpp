/*
 * Converts a parsed JSON record into a Bird and answers colour matches on it. FromJson owns the
 * record and walks its members once, sending each through a name table to a switch that stores it;
 * the small helpers check JSON types and move texts out, so a record is used up as it is read. A
 * named member that is null counts as absent, while a wrong type in a checked member throws and
 * the half-filled bird is discarded. HasAnyColor later compares the stored colours through
 * DisplayText.
 */
#include "core/catalogue/Bird.h"

#include <stdexcept>
#include <unordered_map>

#include "core/catalogue/DisplayText.h"

namespace core {

namespace {

using nlohmann::json;

// The record is taken apart: texts and raw members are moved out of it, not copied.
json* Member(json& record, std::string_view name) {
    const auto it = record.find(name);
    if (it == record.end() || it->is_null()) return nullptr;
    return &*it;
}

// Looking up a member in a value that is not an object simply finds nothing, so without this check
// a wrongly typed entry would pass as one with all its texts absent.
void RequireObject(const json& value, std::string_view what) {
    if (!value.is_object()) throw std::invalid_argument(std::string(what) + " is not a JSON object");
}

std::string TextOf(json& value) {
    // get_ptr gives null when the value is not a string. Otherwise the text is moved out, and the
    // member must not be read again.
    if (auto* text = value.get_ptr<std::string*>()) return std::move(*text);
    return value.get<std::string>();  // throws the type error
}

std::optional<std::string> Text(json& record, std::string_view name) {
    json* value = Member(record, name);
    if (!value) return std::nullopt;
    return TextOf(*value);
}

template <class Item, class Read>
std::vector<Item> ListOf(json& value, std::string_view name, Read read) {
    // Iterating a JSON object yields its values, so without this check an object would pass as a
    // list.
    if (!value.is_array()) throw std::invalid_argument(std::string(name) + " is not a JSON array");
    std::vector<Item> items;
    items.reserve(value.size());
    for (json& element : value) items.push_back(read(element));
    return items;
}

}  // namespace

Bird::Bird(std::optional<std::string> key, std::optional<std::string> name, std::optional<std::string> extraText,
           std::optional<std::string> description)
    : key_(std::move(key)),
      name_(std::move(name)),
      extraText_(std::move(extraText)),
      description_(std::move(description)) {}

Bird Bird::FromJson(nlohmann::json record) {
    RequireObject(record, "A bird record");
    // One pass over the record's members, each handed to its field by name: a
    // lookup of every field by name would cost more than the rest of the load.
    enum class Field {
        Key, Name, ExtraText, Description, ScientificName, Length, Migrant, Habitats, Crested, Weight, Family,
        Order, Drawing, Colours, Song, OtherNames, Status, Links, Notes, Sounds, Images
    };
    // Built once, on the first call. Its string_view keys point at constants that live for the
    // whole run. A new member needs an entry here, a Field value and a case in the switch.
    static const std::unordered_map<std::string_view, Field> fields{
        {kKeyMember, Field::Key}, {kNameMember, Field::Name}, {kExtraTextMember, Field::ExtraText},
        {kDescriptionMember, Field::Description}, {kScientificNameMember, Field::ScientificName},
        {kLengthMember, Field::Length}, {kMigrantMember, Field::Migrant}, {kHabitatsMember, Field::Habitats},
        {kCrestedMember, Field::Crested}, {kWeightMember, Field::Weight}, {kFamilyMember, Field::Family},
        {kOrderMember, Field::Order}, {kDrawingMember, Field::Drawing}, {kColoursMember, Field::Colours},
        {kSongMember, Field::Song}, {kOtherNamesMember, Field::OtherNames}, {kStatusMember, Field::Status},
        {kLinksMember, Field::Links}, {kNotesMember, Field::Notes}, {kSoundsMember, Field::Sounds},
        {kImagesMember, Field::Images}};

    Bird bird;
    for (auto& [name, value] : record.get_ref<json::object_t&>()) {
        // Must come before the switch, because TextOf and the number and bool reads throw on null.
        // The field keeps its default.
        if (value.is_null()) continue;  // absent, as a missing member
        const auto field = fields.find(name);
        if (field == fields.end()) continue;
        switch (field->second) {
            case Field::Key: bird.key_ = TextOf(value); break;
            case Field::Name: bird.name_ = TextOf(value); break;
            case Field::ExtraText: bird.extraText_ = TextOf(value); break;
            case Field::Description: bird.description_ = TextOf(value); break;
            // Kept as raw JSON, so a value of another type is accepted here too.
            case Field::ScientificName: bird.scientificName_ = std::move(value); break;
            // The conversion from a JSON number drops a fraction, so 12.7 becomes 12; a text
            // throws.
            case Field::Length: bird.length_ = value.get<std::int32_t>(); break;
            case Field::Migrant: bird.migrant_ = value.get<bool>(); break;
            case Field::Habitats: bird.habitats_ = std::move(value); break;
            case Field::Crested: bird.crested_ = value.get<bool>(); break;
            case Field::Weight: bird.weight_ = value.get<std::int32_t>(); break;
            case Field::Family: bird.family_ = std::move(value); break;
            case Field::Order: bird.order_ = std::move(value); break;
            case Field::Drawing: bird.drawing_ = std::move(value); break;
            case Field::Colours:
                // The null check above covers only the record's own members; a null inside this
                // list throws.
                bird.colours_ = ListOf<std::string>(value, kColoursMember, [](json& colour) { return TextOf(colour); });
                break;
            case Field::Song: bird.song_ = std::move(value); break;
            case Field::OtherNames: bird.otherNames_ = std::move(value); break;
            case Field::Status: bird.status_ = std::move(value); break;
            case Field::Links: bird.links_ = std::move(value); break;
            case Field::Notes: bird.notes_ = std::move(value); break;
            case Field::Sounds:
                bird.sounds_ = ListOf<BirdFileItem>(value, kSoundsMember, [](json& entry) {
                    RequireObject(entry, "A sound entry");
                    // The brace order must follow the struct's declaration: swapped texts would
                    // still compile, as they share a type.
                    return BirdFileItem{Text(entry, kFileNameMember), Text(entry, kDetailMember)};
                });
                break;
            case Field::Images:
                bird.images_ = ListOf<BirdTextItem>(value, kImagesMember, [](json& entry) {
                    RequireObject(entry, "A picture entry");
                    return BirdTextItem{Text(entry, kFileNameMember), Text(entry, kDetailMember),
                                        Text(entry, kExtraDetailMember)};
                });
                break;
        }
    }
    return bird;
}

bool Bird::HasAnyColor(const std::vector<std::string>& wanted) const {
    // A bird without colours matches nothing, and neither does any bird when the wanted list is
    // empty.
    if (!colours_ || colours_->empty()) return false;
    std::vector<std::string> wantedForms;
    wantedForms.reserve(wanted.size());
    // The wanted display forms are made once: 3 own colours against 2 wanted ones take 5
    // conversions, where converting both sides for each pair would take 12.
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

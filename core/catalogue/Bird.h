#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace core {

// A sound entry of a bird. Only FileName is read; it is a path relative to the
// resources folder.
struct BirdFileItem {
    std::optional<std::string> FileName;
    std::optional<std::string> Detail;

    bool operator==(const BirdFileItem&) const = default;
};

// A picture entry of a bird (caption and credit ride along unread).
struct BirdTextItem {
    std::optional<std::string> FileName;
    std::optional<std::string> Detail;
    std::optional<std::string> ExtraDetail;

    bool operator==(const BirdTextItem&) const = default;
};

// One catalogue record. Made by the catalogue reader and shared read-only
// (as std::shared_ptr<const Bird>) once loaded. A member the data does not
// give stays absent: nullopt, a null JSON value, 0 or false.
class Bird {
public:
    Bird() = default;
    Bird(std::optional<std::string> key, std::optional<std::string> name, std::optional<std::string> extraText,
         std::optional<std::string> description);

    // Maps a catalogue record member by member; unknown members are ignored.
    // Throws (nlohmann::json::exception or std::invalid_argument) when the record
    // or one of its members has the wrong JSON type. Pass the record as an
    // rvalue where it is not needed afterwards: its texts are moved out.
    static Bird FromJson(nlohmann::json record);

    // True when any of the bird's colours equals any wanted colour, both in display form.
    bool HasAnyColor(const std::vector<std::string>& wanted) const;

    const std::optional<std::string>& Key() const { return key_; }
    const std::optional<std::string>& Name() const { return name_; }
    const std::optional<std::string>& ExtraText() const { return extraText_; }
    const std::optional<std::string>& Description() const { return description_; }
    const std::optional<std::vector<std::string>>& Colours() const { return colours_; }
    const std::optional<std::vector<BirdFileItem>>& Sounds() const { return sounds_; }
    const std::optional<std::vector<BirdTextItem>>& Images() const { return images_; }

    // Carried from the data; nothing in the app reads them.
    const nlohmann::json& ScientificName() const { return scientificName_; }
    std::int32_t Length() const { return length_; }
    bool Migrant() const { return migrant_; }
    const nlohmann::json& Habitats() const { return habitats_; }
    bool Crested() const { return crested_; }
    std::int32_t Weight() const { return weight_; }
    const nlohmann::json& Family() const { return family_; }
    const nlohmann::json& Order() const { return order_; }
    const nlohmann::json& Drawing() const { return drawing_; }
    const nlohmann::json& Song() const { return song_; }
    const nlohmann::json& OtherNames() const { return otherNames_; }
    const nlohmann::json& Status() const { return status_; }
    const nlohmann::json& Links() const { return links_; }
    const nlohmann::json& Notes() const { return notes_; }

    void SetKey(std::optional<std::string> value) { key_ = std::move(value); }
    void SetName(std::optional<std::string> value) { name_ = std::move(value); }
    void SetExtraText(std::optional<std::string> value) { extraText_ = std::move(value); }
    void SetDescription(std::optional<std::string> value) { description_ = std::move(value); }
    void SetColours(std::optional<std::vector<std::string>> value) { colours_ = std::move(value); }
    void SetSounds(std::optional<std::vector<BirdFileItem>> value) { sounds_ = std::move(value); }
    void SetImages(std::optional<std::vector<BirdTextItem>> value) { images_ = std::move(value); }

    // Record member names in the catalogue data.
    static constexpr std::string_view kKeyMember = "Key";
    static constexpr std::string_view kNameMember = "Name";
    static constexpr std::string_view kExtraTextMember = "ExtraText";
    static constexpr std::string_view kDescriptionMember = "Description";
    static constexpr std::string_view kColoursMember = "Colours";
    static constexpr std::string_view kSoundsMember = "Sounds";
    static constexpr std::string_view kImagesMember = "Images";
    static constexpr std::string_view kFileNameMember = "FileName";
    static constexpr std::string_view kDetailMember = "Detail";
    static constexpr std::string_view kExtraDetailMember = "ExtraDetail";

private:
    // Names of the carried members in the catalogue data.
    static constexpr std::string_view kScientificNameMember = "ScientificName";
    static constexpr std::string_view kLengthMember = "Length";
    static constexpr std::string_view kMigrantMember = "Migrant";
    static constexpr std::string_view kHabitatsMember = "Habitats";
    static constexpr std::string_view kCrestedMember = "Crested";
    static constexpr std::string_view kWeightMember = "Weight";
    static constexpr std::string_view kFamilyMember = "Family";
    static constexpr std::string_view kOrderMember = "Order";
    static constexpr std::string_view kDrawingMember = "Drawing";
    static constexpr std::string_view kSongMember = "Song";
    static constexpr std::string_view kOtherNamesMember = "OtherNames";
    static constexpr std::string_view kStatusMember = "Status";
    static constexpr std::string_view kLinksMember = "Links";
    static constexpr std::string_view kNotesMember = "Notes";

    std::optional<std::string> key_;
    std::optional<std::string> name_;
    std::optional<std::string> extraText_;
    std::optional<std::string> description_;
    nlohmann::json scientificName_;
    std::int32_t length_ = 0;  // centimetres
    bool migrant_ = false;
    nlohmann::json habitats_;
    bool crested_ = false;
    std::int32_t weight_ = 0;  // grams
    nlohmann::json family_;
    nlohmann::json order_;
    nlohmann::json drawing_;
    std::optional<std::vector<std::string>> colours_;
    nlohmann::json song_;
    nlohmann::json otherNames_;
    nlohmann::json status_;
    nlohmann::json links_;
    nlohmann::json notes_;
    std::optional<std::vector<BirdFileItem>> sounds_;
    std::optional<std::vector<BirdTextItem>> images_;
};

}  // namespace core

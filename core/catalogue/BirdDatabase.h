#pragma once

#include <optional>
#include <string_view>

#include "core/catalogue/BirdCollection.h"

namespace core {

// The process-wide catalogue, read from the resources folder on first use of
// Instance and never changed afterwards.
class BirdDatabase {
public:
    static constexpr std::string_view kCatalogueFile = "Birds.json";
    static constexpr std::string_view kBirdsMember = "Birds";
    // Parsed in place of a catalogue file that cannot be read: an empty catalogue.
    static constexpr std::string_view kFallbackText = R"({"Birds":[]})";
    // Debug trace written once per record read.
    static constexpr std::string_view kRecordTrace = "core::Bird";

    // Builds the catalogue on the first call (once, even when threads race);
    // an error in the catalogue document propagates to that caller and the
    // next call tries again.
    static BirdDatabase& Instance();

    BirdPtr GetBird(std::optional<std::string_view> key) const { return Collection.FindByKey(key); }
    BirdPtr GetBirdByName(std::optional<std::string_view> name) const { return Collection.FindByName(name); }

    // GetBird on the catalogue, or none also when the catalogue cannot be
    // built: for screens that show such a bird as one the catalogue does not know.
    static BirdPtr FindBird(std::optional<std::string_view> key) noexcept;

    BirdCollection Collection;

    // Test only: the next Instance() reads the catalogue again. References
    // handed out before stay valid until the process ends.
    static void ResetForTest();

private:
    BirdDatabase();
};

}  // namespace core

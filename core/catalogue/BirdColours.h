#pragma once

#include <array>
#include <string_view>

namespace core {

// The colour keys of the catalogue, one per colour button of the catalogue
// screen; every bird in the shipped catalogue carries at least one.
class BirdColours {
public:
    static constexpr std::string_view kBlack = "black";
    static constexpr std::string_view kWhite = "white";
    static constexpr std::string_view kGrey = "grey";
    static constexpr std::string_view kBrown = "brown";
    static constexpr std::string_view kYellow = "yellow";
    static constexpr std::string_view kRed = "red";

    // In the order of the screen's buttons.
    static constexpr std::array<std::string_view, 6> kAll = {kBlack, kWhite, kGrey, kBrown, kYellow, kRed};
};

}  // namespace core

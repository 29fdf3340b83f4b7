#pragma once

#include <string>
#include <string_view>

namespace core {

// The display form of a text: the one normalisation applied to every bird name
// before it is shown or sent as an analytics label, and to colour keys before
// they are compared. It removes surrounding blanks (spaces, tabs, line breaks);
// letters keep their case.
class DisplayText {
public:
    static std::string Of(std::string_view text);
};

}  // namespace core

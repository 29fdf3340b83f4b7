#pragma once

#include <string>

namespace screens {

// What a picker model tells its listeners when the user picks a row.
struct PickerChangedEventArgs {
    std::string SelectedValue;  // the picked row's text
};

}  // namespace screens

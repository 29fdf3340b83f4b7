#pragma once

namespace platform::ui {

// A row of a table view: its section and its row within that section.
struct IndexPath {
    int Section = 0;
    int Row = 0;

    friend bool operator==(const IndexPath&, const IndexPath&) = default;
};

}  // namespace platform::ui

#pragma once

#include <QString>

#include <string_view>

namespace platform::ui {

// A text as a view shows it. Views show texts from outside (the service's
// keys, files, what the user typed) as plain text, never as markup; and the
// controls that reorder the characters around them (bidirectional embeddings,
// overrides, isolates and marks) are taken out, so that "evil" cannot show as
// "live".
class ShownText {
public:
    static QString Of(std::string_view utf8);
    static QString Of(const QString& text);
};

}  // namespace platform::ui

/*
 * Takes direction controls out of a text, decoding it from UTF-8 first when needed.
 */
#include "platform/ui/views/ShownText.h"

namespace platform::ui {

namespace {

bool ReordersText(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString ShownText::Of(std::string_view utf8) {
    return Of(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

QString ShownText::Of(const QString& text) {
    QString shown = text;
    // The listed codes lie outside the surrogate range, so surrogate pairs stay whole.
    shown.removeIf([](QChar c) { return ReordersText(c.unicode()); });
    return shown;
}

}  // namespace platform::ui

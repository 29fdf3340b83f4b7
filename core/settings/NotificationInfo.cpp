/*
 * Derives an image name from a notification's type and tests its link for a marker, both through
 * lower-cased text.
 */
#include "core/settings/NotificationInfo.h"

#include "core/catalogue/DisplayText.h"

#include <algorithm>
#include <cctype>

namespace core {

namespace {

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values, hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

NotificationInfo::NotificationInfo(std::string text, std::string type, std::optional<std::string> url)
    : Text(std::move(text)), Type(std::move(type)), Url(std::move(url)) {}

std::string NotificationInfo::GetTypeImageName() const {
    return kImagePrefix + Lower(DisplayText::Of(Type)) + kImageExtension;
}

// False without a link. Only the link is lower-cased, so kLinkMarker itself must be lower case to
// be found.
bool NotificationInfo::LinkContainsMarker() const {
    return Url && Lower(*Url).find(kLinkMarker) != std::string::npos;
}

}  // namespace core

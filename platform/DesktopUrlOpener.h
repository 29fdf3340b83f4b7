#pragma once

#include "platform/UrlOpener.h"

namespace platform {

// Opens web pages (http, https) and mail addresses (mailto) with the
// desktop's own programs. Other schemes belong to phone apps the desktop does
// not have, so they cannot be opened.
class DesktopUrlOpener final : public UrlOpener {
public:
    bool CanOpen(const std::string& url) override;
    bool Open(const std::string& url) override;
};

}  // namespace platform

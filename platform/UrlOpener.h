#pragma once

#include <memory>
#include <string>

namespace platform {

// Hands a URL to the system to open (a web page in the desktop's browser, a
// mail address in its mail program). Used on the main thread.
class UrlOpener {
public:
    static std::shared_ptr<UrlOpener> CreateDefault();  // the desktop's
    virtual ~UrlOpener() = default;

    // Whether the system has a program for the URL.
    virtual bool CanOpen(const std::string& url) = 0;
    // False when the URL cannot be opened or the system refused it.
    virtual bool Open(const std::string& url) = 0;
};

}  // namespace platform

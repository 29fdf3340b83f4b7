#pragma once

#include <memory>
#include <string>

namespace platform {

// Hands a URL to the system to open (a web page in the desktop's browser, a
// mail address in its mail program). Used on the main thread.
class UrlOpener {
public:
    // What the user is told when a web page was to open and could not.
    static constexpr const char* kNoBrowserTitle = "No web browser";
    static constexpr const char* kNoBrowserMessage =
        "No web browser could be opened. Install one, or set the desktop's default web browser, and try again.";

    static std::shared_ptr<UrlOpener> CreateDefault();  // the desktop's
    virtual ~UrlOpener() = default;

    // Whether the system has a program for the URL.
    virtual bool CanOpen(const std::string& url) = 0;
    // False when the URL cannot be opened or the system refused it.
    virtual bool Open(const std::string& url) = 0;
};

}  // namespace platform

/*
 * Compares the text before the first colon with the allowed schemes, case included, and records
 * only URLs that pass.
 */
#include "support/FakeUrlOpener.h"

namespace testing_support {

bool FakeUrlOpener::CanOpen(const std::string& url) {
    const auto colon = url.find(':');
    return colon != std::string::npos && schemes_.count(url.substr(0, colon)) > 0;
}

bool FakeUrlOpener::Open(const std::string& url) {
    if (!CanOpen(url)) return false;
    opened_.push_back(url);
    return true;
}

}  // namespace testing_support

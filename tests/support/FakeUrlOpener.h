#pragma once

#include "platform/UrlOpener.h"

#include <set>
#include <string>
#include <vector>

namespace testing_support {

// URL opener double: answers can-open for the schemes the test allows (http
// and https unless set otherwise) and records every URL it was asked to open.
class FakeUrlOpener final : public platform::UrlOpener {
public:
    void SetOpenableSchemes(std::set<std::string> schemes) { schemes_ = std::move(schemes); }
    // The URLs opened so far, in order (refused ones are not opened).
    const std::vector<std::string>& Opened() const { return opened_; }

    bool CanOpen(const std::string& url) override;
    bool Open(const std::string& url) override;

private:
    std::set<std::string> schemes_{"http", "https"};
    std::vector<std::string> opened_;
};

}  // namespace testing_support

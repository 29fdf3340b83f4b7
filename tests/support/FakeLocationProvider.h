#pragma once

#include "platform/location/LocationProvider.h"
#include "tests/support/FakeLocationManager.h"

#include <memory>
#include <vector>

namespace testing_support {

// Position service double: services on or off as the test says, and a record
// of the managers made, each a FakeLocationManager that the test feeds.
class FakeLocationProvider final : public platform::location::LocationProvider {
public:
    using AuthorizationStatus = platform::location::LocationManager::AuthorizationStatus;

    explicit FakeLocationProvider(bool enabled = true,
                                  AuthorizationStatus answer = AuthorizationStatus::AuthorizedWhenInUse)
        : enabled_(enabled), answer_(answer) {}

    void SetServicesEnabled(bool enabled) { enabled_ = enabled; }
    bool ServicesEnabled() override { return enabled_; }

    std::shared_ptr<platform::location::LocationManager> CreateManager() override {
        auto manager = std::make_shared<FakeLocationManager>(answer_);
        managers_.push_back(manager);
        return manager;
    }

    // Every manager made so far, oldest first.
    const std::vector<std::shared_ptr<FakeLocationManager>>& Managers() const { return managers_; }

private:
    bool enabled_;
    AuthorizationStatus answer_;
    std::vector<std::shared_ptr<FakeLocationManager>> managers_;
};

}  // namespace testing_support

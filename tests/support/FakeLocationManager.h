#pragma once

#include "platform/location/LocationManager.h"

#include <vector>

namespace testing_support {

// Location manager double: the test feeds fixes, which reach the handlers as
// the platform would deliver them (only while updating and not refused).
class FakeLocationManager final : public platform::location::LocationManager {
public:
    explicit FakeLocationManager(AuthorizationStatus answer) : answer_(answer) {}

    static platform::location::Location Fix(double latitude, double longitude, double accuracy) {
        platform::location::Location fix;
        fix.coordinate = {latitude, longitude};
        fix.horizontalAccuracy = accuracy;
        return fix;
    }

    // One event carrying every fix, on the calling (main) thread.
    void Feed(std::vector<platform::location::Location> locations) { Deliver(std::move(locations)); }

    int AuthorizationRequests() const { return authorizationRequests_; }
    int Starts() const { return starts_; }
    int Stops() const { return stops_; }

    void RequestWhenInUseAuthorization() override {
        ++authorizationRequests_;
        SetAuthorization(answer_);
    }

protected:
    void StartSource() override { ++starts_; }
    void StopSource() override { ++stops_; }

private:
    const AuthorizationStatus answer_;
    int authorizationRequests_ = 0;
    int starts_ = 0;
    int stops_ = 0;
};

}  // namespace testing_support

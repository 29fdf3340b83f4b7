#pragma once

#include "platform/location/LocationManager.h"

#include <QPointer>

#include <filesystem>

class QFile;
class QGeoPositionInfoSource;

namespace platform::location {

// A location manager on one Qt position source. Made and used on the main
// thread, where the source reports its fixes.
class QtLocationManager final : public LocationManager {
public:
    // Assumed error of one NMEA satellite range, so that a replayed fix has an
    // accuracy (Qt takes twice its HDOP times this) rather than none.
    static constexpr double kNmeaRangeErrorMetres = 5.0;

    // Without a source, the manager starts and stops but never reports.
    static std::shared_ptr<QtLocationManager> ForSystemSource();
    static std::shared_ptr<QtLocationManager> ForNmeaFile(const std::filesystem::path& file);
    static std::shared_ptr<QtLocationManager> WithoutSource();

    ~QtLocationManager() override;

    // The desktop has no permission prompt: asking grants.
    void RequestWhenInUseAuthorization() override;

protected:
    void StartSource() override;
    void StopSource() override;

private:
    explicit QtLocationManager(QGeoPositionInfoSource* source);

    QPointer<QGeoPositionInfoSource> source_;
};

}  // namespace platform::location

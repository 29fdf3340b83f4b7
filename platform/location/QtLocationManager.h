#pragma once

#include "platform/location/LocationManager.h"

#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>

class QFile;
class QGeoPositionInfoSource;

namespace platform::location {

// A location manager on one Qt position source. Made and used on the main
// thread, where the source reports its fixes.
class QtLocationManager final : public LocationManager, public std::enable_shared_from_this<QtLocationManager> {
public:
    // Assumed error of one NMEA satellite range, so that a replayed fix has an
    // accuracy (Qt takes twice its HDOP times this) rather than none.
    static constexpr double kNmeaRangeErrorMetres = 5.0;

    // Without a source, the manager starts and stops but never reports. The
    // system's source is made when updates first start, once the launch is over:
    // finding and loading Qt's position plugin and reaching the system's
    // position service take milliseconds that the first screen need not wait for.
    // Where Qt has none, the manager never reports.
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

    void Attach(QGeoPositionInfoSource* source);
    void MakeSystemSource();
    // Runs `work` on the main thread, where the source lives, unless the manager is gone by then.
    void OnMainThread(std::function<void(QtLocationManager&)> work);

    QPointer<QGeoPositionInfoSource> source_;
    bool systemSource_ = false;
    bool systemSourceAsked_ = false;  // main thread only
};

}  // namespace platform::location

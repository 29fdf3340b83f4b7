#include "platform/location/QtLocationManager.h"

#include "platform/Log.h"
#include "platform/dispatch/MainThread.h"

#include <QFile>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>

#include <chrono>
#include <string>

namespace platform::location {

namespace {

double Attribute(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute attribute) {
    return info.hasAttribute(attribute) ? info.attribute(attribute) : -1.0;
}

Location ToLocation(const QGeoPositionInfo& info) {
    Location location;
    location.coordinate = {info.coordinate().latitude(), info.coordinate().longitude()};
    location.horizontalAccuracy = Attribute(info, QGeoPositionInfo::HorizontalAccuracy);
    location.speed = Attribute(info, QGeoPositionInfo::GroundSpeed);
    location.course = Attribute(info, QGeoPositionInfo::Direction);
    location.timestamp = info.timestamp().isValid()
                             ? std::chrono::system_clock::time_point(
                                   std::chrono::milliseconds(info.timestamp().toMSecsSinceEpoch()))
                             : std::chrono::system_clock::now();
    return location;
}

}  // namespace

std::shared_ptr<QtLocationManager> QtLocationManager::ForSystemSource() {
    QGeoPositionInfoSource* source = QGeoPositionInfoSource::createDefaultSource(nullptr);
    if (!source) LogLine("Location: no system position source");
    return std::shared_ptr<QtLocationManager>(new QtLocationManager(source));
}

std::shared_ptr<QtLocationManager> QtLocationManager::ForNmeaFile(const std::filesystem::path& file) {
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
    auto* device = new QFile(QString::fromStdString(file.string()), source);
    if (!device->open(QIODevice::ReadOnly)) {
        LogLine("Location: cannot read the NMEA file " + file.string());
        delete source;
        return WithoutSource();
    }
    source->setDevice(device);
    source->setUserEquivalentRangeError(kNmeaRangeErrorMetres);
    return std::shared_ptr<QtLocationManager>(new QtLocationManager(source));
}

std::shared_ptr<QtLocationManager> QtLocationManager::WithoutSource() {
    return std::shared_ptr<QtLocationManager>(new QtLocationManager(nullptr));
}

QtLocationManager::QtLocationManager(QGeoPositionInfoSource* source) : source_(source) {
    if (!source) return;
    QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, source, [this](const QGeoPositionInfo& info) {
        // A fix without a position would become the app's position; skip it.
        if (!info.isValid() || !info.coordinate().isValid()) return;
        Deliver({ToLocation(info)});
    });
    QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, source,
                     [](QGeoPositionInfoSource::Error error) {
                         LogLine("Location: position source error " + std::to_string(static_cast<int>(error)));
                     });
}

QtLocationManager::~QtLocationManager() {
    if (!source_) return;
    QObject::disconnect(source_, nullptr, nullptr, nullptr);
    if (dispatch::MainThread::IsMainThread())
        delete source_.data();
    else
        source_->deleteLater();
}

void QtLocationManager::RequestWhenInUseAuthorization() { SetAuthorization(AuthorizationStatus::AuthorizedWhenInUse); }

void QtLocationManager::StartSource() {
    if (!source_) return;
    QMetaObject::invokeMethod(source_, [source = source_] {
        if (source) source->startUpdates();
    });
}

void QtLocationManager::StopSource() {
    if (!source_) return;
    QMetaObject::invokeMethod(source_, [source = source_] {
        if (source) source->stopUpdates();
    });
}

}  // namespace platform::location

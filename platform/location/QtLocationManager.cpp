/*
 * Feeds positions from a Qt source, live or replayed from an NMEA file, into the base class's
 * Deliver. The factories decide whether the source exists at once, is made later or never comes;
 * Attach wires it up in the first two cases. Starting and stopping go through OnMainThread, so
 * calls from another thread take effect later, and the source is looked up only when the work
 * runs.
 */
#include "platform/location/QtLocationManager.h"

#include "platform/Log.h"
#include "platform/dispatch/MainThread.h"

#include <QFile>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>

#include <chrono>
#include <string>
#include <utility>

namespace platform::location {

namespace {

double Attribute(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute attribute) {
    // Qt need not supply each attribute; -1 marks a missing one, so a real speed or course of 0
    // stays distinct from an unknown one.
    return info.hasAttribute(attribute) ? info.attribute(attribute) : -1.0;
}

Location ToLocation(const QGeoPositionInfo& info) {
    Location location;
    location.coordinate = {info.coordinate().latitude(), info.coordinate().longitude()};
    location.horizontalAccuracy = Attribute(info, QGeoPositionInfo::HorizontalAccuracy);
    location.speed = Attribute(info, QGeoPositionInfo::GroundSpeed);
    location.course = Attribute(info, QGeoPositionInfo::Direction);
    // A fix without a valid time is stamped with the moment of conversion.
    location.timestamp = info.timestamp().isValid()
                             ? std::chrono::system_clock::time_point(
                                   std::chrono::milliseconds(info.timestamp().toMSecsSinceEpoch()))
                             : std::chrono::system_clock::now();
    return location;
}

}  // namespace

std::shared_ptr<QtLocationManager> QtLocationManager::ForSystemSource() {
    // The constructor is private, so std::make_shared cannot reach it. A shared_ptr must own the
    // manager, since weak_from_this is used for posted work.
    auto manager = std::shared_ptr<QtLocationManager>(new QtLocationManager(nullptr));
    manager->systemSource_ = true;
    return manager;
}

std::shared_ptr<QtLocationManager> QtLocationManager::ForNmeaFile(const std::filesystem::path& file) {
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
    // The file is a child of the source, so deleting the source also closes and deletes the file,
    // here on failure and later in the destructor.
    auto* device = new QFile(QString::fromStdString(file.string()), source);
    if (!device->open(QIODevice::ReadOnly)) {
        LogLine("Location: cannot read the NMEA file " + file.string());
        delete source;
        return WithoutSource();
    }
    source->setDevice(device);
    // With 5 metres per range, an HDOP of 1.5 gives a horizontal accuracy of 2 * 1.5 * 5 = 15
    // metres.
    source->setUserEquivalentRangeError(kNmeaRangeErrorMetres);
    return std::shared_ptr<QtLocationManager>(new QtLocationManager(source));
}

std::shared_ptr<QtLocationManager> QtLocationManager::WithoutSource() {
    return std::shared_ptr<QtLocationManager>(new QtLocationManager(nullptr));
}

QtLocationManager::QtLocationManager(QGeoPositionInfoSource* source) {
    if (source) Attach(source);
}

void QtLocationManager::Attach(QGeoPositionInfoSource* source) {
    source_ = source;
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
    // Disconnecting comes first because the handler holds a plain pointer to this manager, and
    // with deleteLater the source outlives it for a while and could still report.
    QObject::disconnect(source_, nullptr, nullptr, nullptr);
    if (dispatch::MainThread::IsMainThread())
        delete source_.data();
    else
        source_->deleteLater();
}

void QtLocationManager::RequestWhenInUseAuthorization() { SetAuthorization(AuthorizationStatus::AuthorizedWhenInUse); }

void QtLocationManager::OnMainThread(std::function<void(QtLocationManager&)> work) {
    if (dispatch::MainThread::IsMainThread()) {
        work(*this);
        return;
    }
    // Only a weak reference travels with the work, so a queued start or stop does not keep the
    // manager alive.
    dispatch::MainThread::Post([weak = weak_from_this(), work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

void QtLocationManager::StartSource() {
    // The first start without a source posts the making of the system source and sets
    // systemSourceAsked_; further starts before it arrives post nothing more. If none is found,
    // later starts do not try again.
    OnMainThread([](QtLocationManager& self) {
        if (self.source_)
            self.source_->startUpdates();
        else if (self.systemSource_ && !std::exchange(self.systemSourceAsked_, true))
            dispatch::MainThread::PostAfterLaunch([weak = self.weak_from_this()] {
                if (auto manager = weak.lock()) manager->MakeSystemSource();
            });
    });
}

void QtLocationManager::StopSource() {
    // A source still to be made is not started when it comes.
    OnMainThread([](QtLocationManager& self) {
        if (self.source_) self.source_->stopUpdates();
    });
}

void QtLocationManager::MakeSystemSource() {
    // No Qt parent is given, so the manager's destructor is what deletes this source.
    QGeoPositionInfoSource* source = QGeoPositionInfoSource::createDefaultSource(nullptr);
    if (!source) {
        LogLine("Location: no system position source");
        return;
    }
    Attach(source);
    // Updates may have been stopped while the source was awaited. It is attached all the same, and
    // the next StartSource finds it in source_.
    if (IsUpdating()) source->startUpdates();
}

}  // namespace platform::location

/*
 * Assembles ids and descriptive texts from the platform's device service, its UUID generator and
 * fixed constants. The object holds no data, and the device service is looked up again at each
 * use.
 */
#include "core/support/DeviceInfo.h"

#include "platform/Device.h"
#include "platform/Platform.h"
#include "platform/Uuid.h"


namespace core {

namespace {

std::shared_ptr<platform::Device> TheDevice() { return platform::Platform::Instance().Get<platform::Device>(); }

}  // namespace

// The parts are joined without separators, so a caller that wants one must put it into the prefix
// or suffix.
std::string DeviceInfo::CreateUniqueId(bool withDevice, std::string_view prefix, std::string_view suffix) const {
    std::string id;
    id += prefix;
    id += NewGuidString();
    if (withDevice) id += GetDeviceId();
    id += suffix;
    return id;
}

std::string DeviceInfo::GetDeviceId() const {
    std::string id = TheDevice()->VendorIdentifier();
    return id.empty() ? std::string(kUnknownDeviceId) : id;
}

std::string DeviceInfo::NewGuidString() const {
    return platform::Uuid::NewText(platform::Uuid::Case::Lower);
}

std::string DeviceInfo::GetDeviceProperty() const { return TheDevice()->Idiom(); }

std::string DeviceInfo::GetSystemDescription() const { return kSystemPrefix + TheDevice()->SystemVersion(); }

std::string DeviceInfo::GetPlatformName() const { return kPlatformName; }

}  // namespace core

#pragma once

#include <memory>
#include <string>

namespace platform {

// The device: its vendor identifier (a UUID made once per user and kept in the
// configuration folder, so it survives a cleared documents folder), the system
// version and the idiom.
class Device {
public:
    static constexpr const char* kVendorIdFileName = "vendor-id";
    static constexpr const char* kPhoneIdiom = "Phone";

    static std::shared_ptr<Device> CreateDefault();
    virtual ~Device() = default;

    virtual std::string VendorIdentifier();
    virtual std::string SystemVersion();
    virtual std::string Idiom();
};

}  // namespace platform

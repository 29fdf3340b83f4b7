/*
 * Answers questions about the device, with the system version taken from the running kernel's
 * release text. The vendor identifier is read from its file, and made and stored when the file has
 * no usable one.
 */
#include "platform/Device.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Uuid.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace platform {

namespace {

bool LooksLikeUuid(const std::string& s) {
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Dashes stand after groups of 8, 4, 4 and 4 digits; the other 32 characters must be
        // hexadecimal.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<Device> Device::CreateDefault() { return std::make_shared<Device>(); }

std::string Device::VendorIdentifier() {
    static std::mutex mutex;
    // Keeps two threads of a first run from each making an identifier.
    std::lock_guard lock(mutex);
    const auto path = Files::ConfigFolder() / kVendorIdFileName;
    {
        std::ifstream in(path);
        std::string id;
        if (in && std::getline(in, id) && LooksLikeUuid(id)) return id;
    }
    const std::string id = Uuid::NewText(Uuid::Case::Upper);
    // Written beside the target and then renamed over it, so a reader never finds a half-written
    // identifier.
    const auto temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << id << '\n';
        if (!out) {
            LogLine("Device: cannot store the vendor identifier in " + path.string());
            return id;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    // The identifier is still returned, but as it was not stored, the next call makes a different
    // one.
    if (ec) LogLine("Device: cannot store the vendor identifier: " + ec.message());
    return id;
}

std::string Device::SystemVersion() {
    utsname info{};
    if (uname(&info) != 0) return "";
    return info.release;
}

std::string Device::Idiom() { return kPhoneIdiom; }

}  // namespace platform

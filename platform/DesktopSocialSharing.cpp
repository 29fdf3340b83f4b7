/*
 * Tells whether the user has named an account for a service, and prepares posts for the service's
 * web page. Post saves the picture under a new name and returns the address of the share page with
 * the text filled in; it opens nothing itself. It does not consult the accounts file, so asking
 * IsAvailable first is up to the caller.
 */
#include "platform/DesktopSocialSharing.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <QDateTime>
#include <QStandardPaths>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace platform {

std::shared_ptr<SocialSharing> SocialSharing::CreateDefault() {
    const std::filesystem::path pictures =
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString();
    return std::make_shared<DesktopSocialSharing>(Files::ConfigFolder() / DesktopSocialSharing::kAccountsFileName,
                                                  pictures / DesktopSocialSharing::kPicturesSubfolder);
}

const char* SocialSharing::Name(SocialService service) {
    return service == SocialService::Facebook ? "Facebook" : "Twitter";
}

DesktopSocialSharing::DesktopSocialSharing(std::filesystem::path accountsFile, std::filesystem::path picturesFolder)
    : accountsFile_(std::move(accountsFile)), picturesFolder_(std::move(picturesFolder)) {}

bool DesktopSocialSharing::IsAvailable(SocialService service) {
    // Read at every question: the user may add an account while the app runs.
    std::ifstream file(accountsFile_);
    if (!file) return false;
    // With exceptions switched off, broken JSON gives a discarded value, which is no object and so
    // takes the same branch as a valid array or number.
    const auto accounts = nlohmann::json::parse(file, nullptr, false);
    if (!accounts.is_object()) {
        LogLine("Social accounts: " + accountsFile_.string() + " is not a JSON object");
        return false;
    }
    const auto account = accounts.find(Name(service));
    // The order matters: the string is read only once the entry is known to exist and to be a
    // string, as get would throw on another type. An empty name counts as no account.
    return account != accounts.end() && account->is_string() && !account->get<std::string>().empty();
}

std::string DesktopSocialSharing::Post(SocialService service, const std::string& text,
                                       const graphics::Image& picture) {
    // The error is not examined here; a folder that could not be made shows up as the failed save
    // below.
    std::error_code error;
    std::filesystem::create_directories(picturesFolder_, error);
    const std::string stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString();
    std::filesystem::path file = picturesFolder_ / (kPictureNamePrefix + stamp + ".png");
    // The stamp is exact only to the second, so a second post within it gets "-2" and a third "-3"
    // instead of overwriting the earlier picture.
    for (int n = 2; std::filesystem::exists(file); ++n)
        file = picturesFolder_ / (kPictureNamePrefix + stamp + "-" + std::to_string(n) + ".png");
    if (!picture.SavePng(file)) throw std::runtime_error("the picture could not be saved as " + file.string());
    LogLine(std::string("Social post for ") + Name(service) + ": picture saved as " + file.string());

    // Both page addresses end in an open query parameter, so the text must not break out of it: "a
    // & b" becomes "a%20%26%20b".
    const QByteArray escaped = QUrl::toPercentEncoding(QString::fromStdString(text));
    const char* page = service == SocialService::Facebook ? kFacebookShareUrl : kTwitterShareUrl;
    return page + escaped.toStdString();
}

}  // namespace platform

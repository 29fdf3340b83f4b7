/*
 * Hands a URL to the desktop only after a strict parse and a check of its scheme, with Open
 * applying the same test as CanOpen.
 */
#include "platform/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

std::shared_ptr<UrlOpener> UrlOpener::CreateDefault() { return std::make_shared<DesktopUrlOpener>(); }

bool DesktopUrlOpener::CanOpen(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !parsed.host().isEmpty();
    // A mail address sits in the path, not the host, so a bare "mailto:" is refused.
    if (scheme == QLatin1String("mailto")) return !parsed.path().isEmpty();
    return false;
}

bool DesktopUrlOpener::Open(const std::string& url) {
    return CanOpen(url) && QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

}  // namespace platform

/*
 * Turns the command line into a LaunchOptions value and holds one such value for the whole
 * process. Parse only returns its result: SetCurrent has to store it before Current shows it, and
 * until then Current gives the defaults. An unknown option or a missing value throws, so no partly
 * filled value gets out.
 */
#include "platform/LaunchOptions.h"

#include <QString>
#include <QUrl>

#include <mutex>
#include <stdexcept>

namespace platform {

namespace {
std::mutex currentMutex;
// Built at first use, so it does not depend on the order of static initialization. Callers hold
// currentMutex for as long as they use the reference.
LaunchOptions& CurrentStorage() {
    static LaunchOptions options;
    return options;
}
}  // namespace

LaunchOptions LaunchOptions::Parse(const std::vector<std::string>& args) {
    LaunchOptions options;
    const struct {
        const char* name;
        // A pointer to member lets one loop fill whichever field belongs to the matched name.
        std::optional<std::string> LaunchOptions::*field;
    } valued[] = {
        {"--documents", &LaunchOptions::documents},   {"--resources", &LaunchOptions::resources},
        {"--microphone", &LaunchOptions::microphone}, {"--position", &LaunchOptions::position},
        {"--service", &LaunchOptions::service},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--exit-after-first-screen") {
            options.exitAfterFirstScreen = true;
            continue;
        }
        bool known = false;
        for (const auto& v : valued) {
            const std::string name = v.name;
            if (arg == name) {
                if (i + 1 >= args.size()) throw std::invalid_argument("option " + name + " needs a value");
                // Takes the next argument whatever it looks like and steps past it: `--documents
                // --help` sets documents to "--help" and shows no help.
                options.*(v.field) = args[++i];
                known = true;
            } else if (arg.rfind(name + "=", 0) == 0) {
                // `--documents=/tmp/a` gives "/tmp/a"; with nothing after the sign the option is
                // set to an empty string, not left absent.
                options.*(v.field) = arg.substr(name.size() + 1);
                known = true;
            }
            if (known) break;
        }
        if (!known) throw std::invalid_argument("unknown option: " + arg);
    }
    // Checked after the loop, so when --service is repeated only the last value has to be a usable
    // address.
    if (options.service) options.service = ServiceAddress(*options.service);
    return options;
}

std::string LaunchOptions::ServiceAddress(std::string url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    const char* wrong = nullptr;
    if (!parsed.isValid() || (scheme != "http" && scheme != "https"))
        wrong = "it is not an http or https address";
    else if (parsed.host().isEmpty())
        wrong = "it names no host";
    else if (parsed.hasQuery() || parsed.hasFragment())
        wrong = "a base address has no query or fragment";
    if (wrong)
        throw std::invalid_argument("option --service: '" + url + "' cannot be used: " + wrong +
                                    " (for example http://127.0.0.1:18383/)");
    if (!url.ends_with('/')) url += '/';
    return url;
}

std::string LaunchOptions::Usage() {
    return "Usage: sivarond [options]\n"
           "  --documents DIR     documents folder (settings, spottings, recordings)\n"
           "  --resources DIR     resources folder (default: resources beside the program)\n"
           "  --microphone SRC    default (capture device), tone (test tone) or an audio file\n"
           "  --position SRC      default (system position service), none, or an NMEA file to replay\n"
           "  --service URL       base address of the recognition service\n"
           "  --exit-after-first-screen  print a line and quit once the first screen is shown\n"
           "  --help              this text\n";
}

LaunchOptions LaunchOptions::Current() {
    std::lock_guard lock(currentMutex);
    return CurrentStorage();
}

void LaunchOptions::SetCurrent(LaunchOptions options) {
    std::lock_guard lock(currentMutex);
    CurrentStorage() = std::move(options);
}

}  // namespace platform

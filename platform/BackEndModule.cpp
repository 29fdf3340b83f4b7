#include "platform/BackEndModule.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <dlfcn.h>

#include <mutex>
#include <set>

namespace platform {

namespace {

std::mutex mutex;
BackEndModule::MissingHandler missingHandler;
std::set<std::string> toldMissing;

}  // namespace

void BackEndModule::SetMissingHandler(MissingHandler handler) {
    std::lock_guard lock(mutex);
    missingHandler = std::move(handler);
}

void* BackEndModule::Symbol(const Description& module, std::string& error) {
    const std::string path = (Files::ModulesFolder() / module.fileName).string();
    // Never closed: its objects and the libraries it brought live to the exit.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* maker = handle ? dlsym(handle, module.makerName) : nullptr;
    if (maker) return maker;
    error = std::string(module.what) + kMissingText + dlerror() + ").";
    LogLine(error);
    MissingHandler tell;
    {
        std::lock_guard lock(mutex);
        if (toldMissing.insert(path).second) tell = missingHandler;
    }
    if (tell) tell(kMissingTitle, error);
    return nullptr;
}

}  // namespace platform

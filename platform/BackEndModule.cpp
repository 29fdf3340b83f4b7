#include "platform/BackEndModule.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/UserNotices.h"

#include <dlfcn.h>

namespace platform {

void* BackEndModule::Symbol(const Description& module, std::string& error) {
    const std::string path = (Files::ModulesFolder() / module.fileName).string();
    // Never closed: its objects and the libraries it brought live to the exit.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* maker = handle ? dlsym(handle, module.makerName) : nullptr;
    if (maker) return maker;
    // dlsym may find the name bound to null, which leaves no error text.
    const char* why = dlerror();
    error = std::string(module.what) + kMissingText + (why ? why : module.makerName) + ").";
    LogLine(error);
    UserNotices::Instance().Post({kMissingTitle, error, path});
    return nullptr;
}

}  // namespace platform

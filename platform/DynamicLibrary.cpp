#include "platform/DynamicLibrary.h"

#include "platform/Log.h"

#include <dlfcn.h>

namespace platform {

DynamicLibrary::DynamicLibrary(const char* fileName, const std::string& what)
    : handle_(dlopen(fileName, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) LogLine(what + ": cannot load " + fileName + ": " + dlerror());
}

// Forwarders may still be called while statics go at exit: the library stays.
DynamicLibrary::~DynamicLibrary() = default;

void* DynamicLibrary::Function(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace platform

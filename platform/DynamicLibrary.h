#pragma once

#include <string>

namespace platform {

// A shared library opened when this object is made (make it on first use to
// load the library late), and its functions looked up by name.
class DynamicLibrary {
public:
    // `what` names the library in the console line said when it cannot be opened.
    DynamicLibrary(const char* fileName, const std::string& what);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Null when the library or the function is missing.
    void* Function(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace platform

/*
 * Points platform::Files at a folder named by process id and a counter, so that tests running at
 * once do not share documents.
 */
#include "support/TempDocumentsFolder.h"

#include "platform/Files.h"

#include <unistd.h>

#include <atomic>
#include <string>

namespace fs = std::filesystem;

TempDocumentsFolder::TempDocumentsFolder() {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("sivarond-documents-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have left files here.
    fs::remove_all(path_);
    fs::create_directories(path_);
    platform::Files::OverrideDocumentsFolder(path_);
}

TempDocumentsFolder::~TempDocumentsFolder() {
    platform::Files::OverrideDocumentsFolder({});
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

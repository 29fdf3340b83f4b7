#pragma once

#include <filesystem>

// A fresh, empty documents folder for one test: made unique under the system's
// temporary folder, installed as the documents folder, removed afterwards.
class TempDocumentsFolder {
public:
    TempDocumentsFolder();
    ~TempDocumentsFolder();
    TempDocumentsFolder(const TempDocumentsFolder&) = delete;
    TempDocumentsFolder& operator=(const TempDocumentsFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

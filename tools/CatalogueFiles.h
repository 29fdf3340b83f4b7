#pragma once

// Shared by the catalogue generators: walks the birds of <resources>/Birds.json
// and hands each one with the first file of one of its file lists.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

namespace tools {

// Calls make(bird, target) for every bird whose `list` member names a file,
// limited to `only` when it is not empty; the target's folder exists.
template <class Make>
void ForEachCatalogueFile(const std::filesystem::path& resources, const std::set<std::string>& only,
                          const char* list, Make make) {
    const auto catalogueFile = resources / "Birds.json";
    std::ifstream in(catalogueFile);
    if (!in) throw std::runtime_error("cannot read " + catalogueFile.string());
    const nlohmann::json catalogue = nlohmann::json::parse(in);
    for (const nlohmann::json& bird : catalogue.at("Birds")) {
        const std::string key = bird.at("Key");
        if (!only.empty() && !only.count(key)) continue;
        if (!bird.contains(list) || bird[list].empty()) continue;
        const auto target = resources / bird[list][0].at("FileName").get<std::string>();
        std::filesystem::create_directories(target.parent_path());
        make(bird, target);
    }
}

}  // namespace tools

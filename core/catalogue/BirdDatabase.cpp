/*
 * Loads the catalogue file into one process-wide BirdDatabase on first demand. Instance checks an
 * atomic pointer, then builds under a mutex; the constructor reads the file, parses it and turns
 * each record into a Bird. The pointer is published only after the constructor succeeds, so a
 * failed load leaves no instance behind.
 */
#include "core/catalogue/BirdDatabase.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/Log.h"

namespace core {

namespace {

std::mutex instanceMutex;
std::atomic<BirdDatabase*> instance{nullptr};
// Instances replaced by ResetForTest, kept so that earlier references stay valid.
std::vector<std::unique_ptr<BirdDatabase>> retired;

// The whole file, or nothing when it cannot be opened or read (an empty file reads as "").
std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const std::size_t count = std::fread(buffer, 1, sizeof buffer, file.get());
        text.append(buffer, count);
        // A short read means the end of the file or an error, which ferror tells apart afterwards.
        // A 150,000-byte file takes reads of 65,536, 65,536 and 18,928 bytes.
        if (count < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return std::nullopt;
    return text;
}

}  // namespace

BirdDatabase& BirdDatabase::Instance() {
    if (BirdDatabase* ready = instance.load(std::memory_order_acquire)) return *ready;
    std::lock_guard lock(instanceMutex);
    // Another thread may have built it while this one waited; relaxed is enough here because the
    // mutex gives the ordering.
    if (BirdDatabase* ready = instance.load(std::memory_order_relaxed)) return *ready;
    auto* created = new BirdDatabase();
    instance.store(created, std::memory_order_release);
    return *created;
}

BirdPtr BirdDatabase::FindBird(std::optional<std::string_view> key) noexcept {
    try {
        return Instance().GetBird(key);
    } catch (...) {
        // To the caller a failed load looks the same as an unknown key.
        return nullptr;
    }
}

void BirdDatabase::ResetForTest() {
    std::lock_guard lock(instanceMutex);
    if (BirdDatabase* old = instance.exchange(nullptr)) retired.emplace_back(old);
}

BirdDatabase::BirdDatabase() {
    const auto read = ReadWhole(platform::Files::Resource(std::string(kCatalogueFile)));
    // Only an unreadable file falls back; an empty one goes to the parser, which throws.
    const std::string text = read ? *read : std::string(kFallbackText);

    nlohmann::json document = nlohmann::json::parse(text);
    nlohmann::json& records = document.at(std::string(kBirdsMember));
    if (!records.is_array()) throw std::invalid_argument("The catalogue's bird list is not a JSON array");

    BirdList birds;
    birds.reserve(records.size());
    for (nlohmann::json& record : records) {
        auto bird = std::make_shared<const Bird>(Bird::FromJson(std::move(record)));
        platform::LogLine(kRecordTrace);
        birds.push_back(std::move(bird));
    }
    // Reached only when all records were converted: one bad record abandons the whole load.
    Collection.SetBirds(std::move(birds));
}

}  // namespace core

/*
 * Builds the catalogue's thumbnails once per process and hands them out through a single lazily
 * created store. Start turns each bird into a key and an absolute picture path, then takes the
 * thumbnails from the cache file if it can, or starts a batch that writes them there when
 * finished. Build does the same and waits for the result.
 */
#include "core/pictures/BirdThumbnailStore.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/pictures/ThumbnailBatch.h"
#include "core/pictures/ThumbnailCache.h"
#include "platform/Files.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace core {

namespace {

std::mutex instanceMutex;
std::atomic<BirdThumbnailStore*> instance{nullptr};
// Stores replaced by ResetForTest, kept so that earlier references stay valid.
std::vector<std::unique_ptr<BirdThumbnailStore>> retired;

}  // namespace

BirdThumbnailStore& BirdThumbnailStore::Instance() {
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the finished store, without locking.
    if (BirdThumbnailStore* ready = instance.load(std::memory_order_acquire)) return *ready;
    std::lock_guard lock(instanceMutex);
    // Another thread may have created the store while this one waited for the lock.
    if (BirdThumbnailStore* ready = instance.load(std::memory_order_relaxed)) return *ready;
    // The pointer is published after construction, so if the constructor throws, instance stays
    // null.
    auto* created = new BirdThumbnailStore();
    instance.store(created, std::memory_order_release);
    return *created;
}

void BirdThumbnailStore::ResetForTest() {
    std::lock_guard lock(instanceMutex);
    if (BirdThumbnailStore* old = instance.exchange(nullptr)) retired.emplace_back(old);
}

std::filesystem::path BirdThumbnailStore::CacheFile() {
    return platform::Files::CachesFolder() / ThumbnailCache::kFileName;
}

BirdThumbnailList BirdThumbnailStore::Start(const BirdCollection& catalogue, const std::filesystem::path& cacheFile) {
    const BirdList& birds = catalogue.Birds();
    std::vector<ThumbnailBatch::Source> sources;
    sources.reserve(birds.size());
    for (const BirdPtr& bird : birds) {
        const auto& images = bird->Images();
        std::optional<std::string> fileName;
        // Resolved now: the resources folder may change before a worker gets
        // to it, and the cache tells pictures of other folders apart.
        if (images && !images->empty() && images->front().FileName)
            fileName = std::filesystem::absolute(platform::Files::Resource(*images->front().FileName)).string();
        sources.push_back({bird->Key(), std::move(fileName)});
    }
    if (cacheFile.empty()) return BirdThumbnailList(ThumbnailBatch::Start(std::move(sources)));
    // Built while sources is still filled, as the batch takes it over below. The callback shares
    // ownership because it can run after this function has returned.
    auto cache = std::make_shared<const ThumbnailCache>(cacheFile, sources);
    if (auto kept = cache->Read()) return BirdThumbnailList(std::move(*kept));
    return BirdThumbnailList(ThumbnailBatch::Start(
        std::move(sources), [cache](const std::vector<BirdThumbnail>& made) { cache->Write(made); }));
}

BirdThumbnailList BirdThumbnailStore::Build(const BirdCollection& catalogue, const std::filesystem::path& cacheFile) {
    BirdThumbnailList list = Start(catalogue, cacheFile);
    std::as_const(list).Items();  // waits without taking a copy
    return list;
}

BirdThumbnailStore::BirdThumbnailStore() : Thumbnails(Start(BirdDatabase::Instance().Collection, CacheFile())) {}

}  // namespace core

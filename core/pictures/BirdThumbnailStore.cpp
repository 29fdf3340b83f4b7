#include "core/pictures/BirdThumbnailStore.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/pictures/ThumbnailBatch.h"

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
    if (BirdThumbnailStore* ready = instance.load(std::memory_order_acquire)) return *ready;
    std::lock_guard lock(instanceMutex);
    if (BirdThumbnailStore* ready = instance.load(std::memory_order_relaxed)) return *ready;
    auto* created = new BirdThumbnailStore();
    instance.store(created, std::memory_order_release);
    return *created;
}

void BirdThumbnailStore::ResetForTest() {
    std::lock_guard lock(instanceMutex);
    if (BirdThumbnailStore* old = instance.exchange(nullptr)) retired.emplace_back(old);
}

BirdThumbnailList BirdThumbnailStore::Start(const BirdCollection& catalogue) {
    const BirdList& birds = catalogue.Birds();
    std::vector<ThumbnailBatch::Source> sources;
    sources.reserve(birds.size());
    for (const BirdPtr& bird : birds) {
        const auto& images = bird->Images();
        std::optional<std::string> fileName;
        if (images && !images->empty()) fileName = images->front().FileName;
        sources.push_back({bird->Key(), std::move(fileName)});
    }
    return BirdThumbnailList(ThumbnailBatch::Start(std::move(sources)));
}

BirdThumbnailList BirdThumbnailStore::Build(const BirdCollection& catalogue) {
    BirdThumbnailList list = Start(catalogue);
    std::as_const(list).Items();  // waits without taking a copy
    return list;
}

BirdThumbnailStore::BirdThumbnailStore() : Thumbnails(Start(BirdDatabase::Instance().Collection)) {}

}  // namespace core

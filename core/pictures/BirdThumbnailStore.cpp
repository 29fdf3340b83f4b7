#include "core/pictures/BirdThumbnailStore.h"

#include "core/catalogue/BirdDatabase.h"

#include <atomic>
#include <memory>
#include <mutex>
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

BirdThumbnailList BirdThumbnailStore::Build(const BirdCollection& catalogue) {
    BirdThumbnailList list;
    const BirdList& birds = catalogue.Birds();
    list.Items().reserve(birds.size());
    for (const BirdPtr& bird : birds) {
        const auto& images = bird->Images();
        std::optional<std::string> fileName;
        if (images && !images->empty()) fileName = images->front().FileName;
        list.Items().emplace_back(bird->Key(), fileName);
    }
    return list;
}

BirdThumbnailStore::BirdThumbnailStore() : Thumbnails(Build(BirdDatabase::Instance().Collection)) {}

}  // namespace core

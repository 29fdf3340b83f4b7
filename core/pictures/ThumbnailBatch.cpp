#include "core/pictures/ThumbnailBatch.h"

#include "platform/dispatch/ThreadPool.h"

#include <algorithm>
#include <cstdlib>

#include <malloc.h>

namespace core {

namespace {

// Exit must not destroy what picture decoding uses while a worker decodes:
// at exit, workers stop starting thumbnails and exit waits for the ones being
// made. The hook is registered once a thumbnail was made, so that whatever
// decoding sets up process-wide exists before it and is destroyed after it.
struct ExitGuard {
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t making = 0;
    bool exiting = false;
};

ExitGuard& Guard() {
    static auto* guard = new ExitGuard();  // used during exit, never destroyed
    return *guard;
}

bool EnterMaking() {
    ExitGuard& guard = Guard();
    std::lock_guard lock(guard.mutex);
    if (guard.exiting) return false;
    ++guard.making;
    return true;
}

void LeaveMaking() {
    ExitGuard& guard = Guard();
    std::lock_guard lock(guard.mutex);
    if (--guard.making == 0) guard.idle.notify_all();
}

void StopAtExit() {
    ExitGuard& guard = Guard();
    std::unique_lock lock(guard.mutex);
    guard.exiting = true;
    guard.idle.wait(lock, [&] { return guard.making == 0; });
}

void RegisterExitHook() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(StopAtExit); });
}

}  // namespace

ThumbnailBatch::ThumbnailBatch(std::vector<Source> sources, WhenMade whenMade)
    : sources_(std::move(sources)), whenMade_(std::move(whenMade)), items_(sources_.size()) {}

std::shared_ptr<ThumbnailBatch> ThumbnailBatch::Start(std::vector<Source> sources, WhenMade whenMade) {
    auto batch = std::make_shared<ThumbnailBatch>(std::move(sources), std::move(whenMade));
    const std::size_t workers = std::min(kWorkers, batch->sources_.size());
    for (std::size_t i = 0; i < workers; ++i)
        platform::dispatch::ThreadPool::Shared().Post([batch] {
            while (batch->MakeNext()) {
            }
        });
    return batch;
}

bool ThumbnailBatch::MakeNext() {
    const std::size_t claimed = next_.fetch_add(1, std::memory_order_relaxed);
    if (claimed >= items_.size()) return false;
    Make(claimed);
    return true;
}

void ThumbnailBatch::Make(std::size_t index) {
    // Exit also waits for whenMade_, which runs inside the last one's making.
    const bool making = EnterMaking();
    if (making) {
        items_[index] = BirdThumbnail(sources_[index].key, sources_[index].pictureFileName);
    } else {
        items_[index] = BirdThumbnail(sources_[index].key, std::nullopt);  // exiting: no picture
        skipped_ = true;
    }
    bool last = false;
    {
        std::lock_guard lock(mutex_);
        last = ++made_ == items_.size();
    }
    if (last) {
        if (whenMade_ && !skipped_) whenMade_(items_);
        // Decoding left each worker's heap with free pages the size of a whole
        // picture or two: they go back to the system rather than stay with the
        // process for its whole life.
        malloc_trim(0);
        std::lock_guard lock(mutex_);
        done_ = true;
        finished_.notify_all();
    }
    if (making) {
        LeaveMaking();
        RegisterExitHook();
    }
}

void ThumbnailBatch::Wait() {
    while (MakeNext()) {
    }
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return done_; });
}

bool ThumbnailBatch::Done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

}  // namespace core

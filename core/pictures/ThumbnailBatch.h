#pragma once

#include "core/pictures/BirdThumbnail.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace core {

// Thumbnails made on the worker pool, several at a time, in place of one after
// the other on the caller's thread. Readers wait for the whole batch; a reader
// that comes early makes the thumbnails no worker has started yet, so waiting
// never depends on a free worker.
class ThumbnailBatch {
public:
    // What one thumbnail is made from: the bird's key and the path of its
    // picture file, when it has one.
    struct Source {
        std::optional<std::string> key;
        std::optional<std::string> pictureFileName;
    };

    // At most this many workers make one batch's thumbnails. Two leave the
    // launch's main thread more of a busy machine than four and hold half the
    // pictures being decoded, and still finish long before anyone can open
    // the catalogue.
    static constexpr std::size_t kWorkers = 2;

    // Given every thumbnail once all are made, before any reader has them;
    // not when the process began to exit before they were all made.
    using WhenMade = std::function<void(const std::vector<BirdThumbnail>&)>;

    // Starts making one thumbnail per source, in that order, and returns before
    // they are done.
    static std::shared_ptr<ThumbnailBatch> Start(std::vector<Source> sources, WhenMade whenMade = {});

    // Returns once every thumbnail is made.
    void Wait();
    bool Done() const;

    // Every thumbnail, in source order; call after Wait.
    const std::vector<BirdThumbnail>& Items() const { return items_; }

    ThumbnailBatch(std::vector<Source> sources, WhenMade whenMade);
    ThumbnailBatch(const ThumbnailBatch&) = delete;
    ThumbnailBatch& operator=(const ThumbnailBatch&) = delete;

private:
    void Make(std::size_t index);
    // Makes the next thumbnail nobody has claimed; false when none is left.
    bool MakeNext();

    std::vector<Source> sources_;
    WhenMade whenMade_;
    std::vector<BirdThumbnail> items_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> skipped_{false};  // a thumbnail left without its picture at exit
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::size_t made_ = 0;
    bool done_ = false;  // made, and handed to whenMade_
};

}  // namespace core

#include "app/LaunchCatalogue.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/pictures/BirdThumbnailStore.h"
#include "core/support/Logger.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/ThreadPool.h"

#include <exception>
#include <string>

namespace app {

std::shared_ptr<LaunchCatalogue> LaunchCatalogue::Start() {
    auto loading = std::make_shared<LaunchCatalogue>();
    // Not while the first screen is built: a worker parsing and mapping
    // meanwhile slows the main thread down, as they share the memory system
    // and the kernel's locks on the process's memory.
    platform::dispatch::MainThread::PostAfterLaunch([loading] {
        platform::dispatch::ThreadPool::Shared().Post([loading] { loading->Make(); });
    });
    return loading;
}

std::shared_ptr<const core::BirdCollection> LaunchCatalogue::Catalogue() {
    Make();
    return catalogue_;
}

std::shared_ptr<const core::BirdThumbnailList> LaunchCatalogue::Thumbnails() {
    Make();
    return thumbnails_;
}

void LaunchCatalogue::Make() {
    // Nothing escapes the once-call, so a failure is not tried again by every
    // reader: the catalogue file does not change while the app runs.
    std::call_once(made_, [this] {
        try {
            catalogue_ = std::make_shared<const core::BirdCollection>(core::BirdDatabase::Instance().Collection);
            thumbnails_ =
                std::make_shared<const core::BirdThumbnailList>(core::BirdThumbnailStore::Instance().Thumbnails);
        } catch (const std::exception& error) {
            core::Logger::Log(3, kFailureLogPrefix + std::string(error.what()));
        }
    });
}

}  // namespace app

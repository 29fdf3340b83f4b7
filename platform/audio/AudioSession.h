#pragma once

#include <atomic>
#include <memory>

namespace platform::audio {

// The app's audio session: what the app means to do with sound (its category)
// and whether it has claimed audio. One shared instance, reached through
// Platform::Get<AudioSession>(); safe to use from any thread.
class AudioSession {
public:
    enum class Category {
        SoloAmbient,    // the platform's category before the app sets one
        MediaPlayback,  // plays sounds only
        PlayAndRecord,  // records the microphone and plays sounds
    };

    static std::shared_ptr<AudioSession> CreateDefault();

    void Initialize() { initialized_ = true; }
    bool IsInitialized() const { return initialized_; }

    void SetCategory(Category category) { category_ = category; }
    Category GetCategory() const { return category_; }

    void SetActive(bool active) { active_ = active; }
    bool IsActive() const { return active_; }

private:
    std::atomic<bool> initialized_{false};
    std::atomic<Category> category_{Category::SoloAmbient};
    std::atomic<bool> active_{false};
};

}  // namespace platform::audio

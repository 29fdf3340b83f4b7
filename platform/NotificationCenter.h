#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace platform {

// Named notifications of the platform (the application's life cycle) for the
// screens that follow them. A handler runs on the thread that posts, in the
// order the observers were added; an observer removed (or added) while a post
// runs is left out of (or not yet in) that post. Safe from any thread.
class NotificationCenter {
public:
    // Posted by the app on the main thread.
    static constexpr const char* kApplicationDidEnterBackground = "ApplicationDidEnterBackground";
    static constexpr const char* kApplicationWillEnterForeground = "ApplicationWillEnterForeground";
    static constexpr const char* kApplicationDidBecomeActive = "ApplicationDidBecomeActive";
    static constexpr const char* kApplicationWillResignActive = "ApplicationWillResignActive";

    using Handler = std::function<void(const std::string& name)>;
    // 0 is no registration.
    using ObserverToken = std::uint64_t;

    static NotificationCenter& Default();
    // Test only: forgets every observer.
    static void ResetForTest();

    ObserverToken AddObserver(const std::string& name, Handler handler);
    // Unknown or already removed tokens are ignored.
    void RemoveObserver(ObserverToken token);
    // A handler that throws is logged; the others still run.
    void Post(const std::string& name);

private:
    struct Observer {
        std::string name;
        Handler handler;
    };

    std::mutex mutex_;
    std::map<ObserverToken, Observer> observers_;
    ObserverToken next_ = 1;
};

}  // namespace platform

#include "platform/NotificationCenter.h"

#include "platform/dispatch/Guard.h"

#include <utility>
#include <vector>

namespace platform {

NotificationCenter& NotificationCenter::Default() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::ResetForTest() {
    auto& center = Default();
    std::lock_guard lock(center.mutex_);
    center.observers_.clear();
}

NotificationCenter::ObserverToken NotificationCenter::AddObserver(const std::string& name, Handler handler) {
    std::lock_guard lock(mutex_);
    const ObserverToken token = next_++;
    observers_.emplace(token, Observer{name, std::move(handler)});
    return token;
}

void NotificationCenter::RemoveObserver(ObserverToken token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void NotificationCenter::Post(const std::string& name) {
    std::vector<ObserverToken> tokens;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, observer] : observers_)
            if (observer.name == name) tokens.push_back(token);
    }
    // Each handler is looked up again just before it runs, so one removed by
    // an earlier handler of this post (a screen that closed) does not run.
    for (const ObserverToken token : tokens) {
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            const auto it = observers_.find(token);
            if (it == observers_.end()) continue;
            handler = it->second.handler;
        }
        dispatch::RunGuarded("notification " + name, [&] { handler(name); });
    }
}

}  // namespace platform

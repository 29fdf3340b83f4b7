#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform {

// What the user must hear of that no screen asked about: a file found damaged
// and set aside, stored records that could not be read, a back-end module that
// could not be loaded. The layers below the screens post notices here; the
// screens show them. Safe from any thread.
class UserNotices {
public:
    struct Notice {
        std::string title;
        std::string message;
        // What makes two notices the same; the title when empty.
        std::string once = {};
    };

    static UserNotices& Instance();
    // Test only: forgets every notice and the listener.
    static void ResetForTest();

    // Queues the notice, unless one the same (by `once`, or else by title) was
    // posted before in this process: the user is told once. Then calls the listener.
    void Post(Notice notice);
    // The oldest pending notice, which is then no longer pending; none when
    // there is none.
    std::optional<Notice> TakeNext();
    // A notice taken but not shown after all is pending again, first in line.
    void PutBack(Notice notice);
    // Called, on the posting thread, after every post that queued a notice.
    void SetListener(std::function<void()> listener);

private:
    std::mutex mutex_;
    std::deque<Notice> pending_;
    std::set<std::string> posted_;
    std::function<void()> listener_;
};

}  // namespace platform

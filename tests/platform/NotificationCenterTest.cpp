/*
 * Exercises the shared notification center: AddObserver files a handler under a name and returns a
 * token, Post calls the handlers of that name in the order they were added, and RemoveObserver
 * takes one out by its token. Handlers write to a local vector that is compared as a whole, which
 * checks order and absence together. The center outlives each test while its handlers refer to
 * test locals, so it is reset after every one.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::NotificationCenter;

class NotificationCenterTest : public ::testing::Test {
protected:
    void TearDown() override { NotificationCenter::ResetForTest(); }
    NotificationCenter& center = NotificationCenter::Default();
};

TEST_F(NotificationCenterTest, APostReachesTheObserversOfItsNameInOrderAndRemovedOnesNoMore) {
    std::vector<std::string> heard;
    const auto first = center.AddObserver(NotificationCenter::kApplicationDidEnterBackground,
                                          [&](const std::string& name) { heard.push_back("first " + name); });
    center.AddObserver(NotificationCenter::kApplicationDidBecomeActive,
                       [&](const std::string&) { heard.push_back("other"); });
    center.AddObserver(NotificationCenter::kApplicationDidEnterBackground,
                       [&](const std::string&) { heard.push_back("second"); });

    center.Post(NotificationCenter::kApplicationDidEnterBackground);
    center.RemoveObserver(first);
    center.RemoveObserver(first);  // twice is harmless
    center.Post(NotificationCenter::kApplicationDidEnterBackground);

    // The first post gives "first ..." and "second", the post after the removal gives "second"
    // alone, and "other" is missing because its name was never posted.
    EXPECT_EQ(heard, (std::vector<std::string>{"first ApplicationDidEnterBackground", "second", "second"}));
}

// A screen that closes on a notification removes its own observer and may
// remove another's; neither runs afterwards, and a failing handler stops no one.
TEST_F(NotificationCenterTest, HandlersMayRemoveObserversWhileAPostRunsAndOneThatThrowsStopsNoOther) {
    const std::string name = NotificationCenter::kApplicationWillResignActive;
    std::vector<std::string> heard;
    // Both tokens are declared before the handlers because the first handler captures them by
    // reference. It reads them only when a post runs it, after both have been assigned.
    NotificationCenter::ObserverToken second = 0;
    NotificationCenter::ObserverToken first = 0;
    first = center.AddObserver(name, [&](const std::string&) {
        heard.push_back("first");
        center.RemoveObserver(first);
        center.RemoveObserver(second);
        throw std::runtime_error("handler failed");
    });
    second = center.AddObserver(name, [&](const std::string&) { heard.push_back("second"); });
    center.AddObserver(name, [&](const std::string&) { heard.push_back("third"); });

    center.Post(name);
    center.Post(name);

    // In the first post "first" removes itself and "second" before throwing, so only "third"
    // follows; the second post finds "third" alone.
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third", "third"}));
}

}  // namespace

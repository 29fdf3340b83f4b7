/*
 * Checks that the composition root makes a service through its CreateDefault on first use, gives
 * later callers the same instance, and prefers one installed beforehand. Composite asks the root
 * for a Leaf during its own creation, and Leaf counts its default creations. The root and the
 * counter are static state, so the fixture resets both before each test.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Leaf {
    static inline std::atomic<int> made{0};
    static std::shared_ptr<Leaf> CreateDefault() {
        ++made;
        return std::make_shared<Leaf>();
    }
};

// A service whose construction asks the composition root for another one.
struct Composite {
    // This initializer runs inside Get<Composite>, so the root must not hold a non-recursive lock
    // while it creates a service, or this nested Get would deadlock.
    std::shared_ptr<Leaf> leaf = platform::Platform::Instance().Get<Leaf>();
    static std::shared_ptr<Composite> CreateDefault() { return std::make_shared<Composite>(); }
};

class PlatformTest : public testing::Test {
protected:
    void SetUp() override {
        platform::Platform::Instance().Reset();
        Leaf::made = 0;
    }
    void TearDown() override { platform::Platform::Instance().Reset(); }
};

TEST_F(PlatformTest, AServiceMayAskForAnotherWhileItIsMade) {
    auto composite = platform::Platform::Instance().Get<Composite>();
    EXPECT_EQ(composite->leaf, platform::Platform::Instance().Get<Leaf>());
    EXPECT_EQ(composite, platform::Platform::Instance().Get<Composite>());
}

TEST_F(PlatformTest, RacingFirstUsesAllGetTheOneInstalledService) {
    std::vector<std::shared_ptr<Leaf>> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of a vector that is already at full size, so the
    // results need no lock.
    for (auto& s : seen) threads.emplace_back([&s] { s = platform::Platform::Instance().Get<Leaf>(); });
    for (auto& t : threads) t.join();
    // Only the identity of the result is checked, not Leaf::made, so a racing thread may create a
    // spare that is dropped.
    for (const auto& s : seen) EXPECT_EQ(s, seen.front());
}

TEST_F(PlatformTest, InstalledDoubleWinsOverTheDefault) {
    auto double_ = std::make_shared<Leaf>();
    platform::Platform::Instance().Install(double_);
    EXPECT_EQ(platform::Platform::Instance().Get<Leaf>(), double_);
    EXPECT_EQ(Leaf::made, 0);
}

}  // namespace

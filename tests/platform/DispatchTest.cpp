/*
 * Checks the dispatch layer: timers, the main thread queue, the thread pool, shutdown, and
 * coroutine tasks. Timer tests mostly use a virtual clock, where ticks happen only inside Advance,
 * and a few use the real scheduler with generous time limits. Work for the main thread is only
 * queued by Post and Resume, and runs when a test calls RunPending or RunUntil. A task continues
 * on the thread that completes what it awaits, unless it hops to the main thread. Several tests
 * depend on this to know when a result or log line is ready.
 */
#include "platform/Platform.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/OwnerGone.h"
#include "platform/dispatch/Task.h"
#include "platform/dispatch/TaskCompletionSource.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/dispatch/Timer.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "platform/dispatch/Wait.h"

#include <QObject>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace platform::dispatch;
using namespace std::chrono_literals;

namespace {

class TimerTest : public testing::Test {
protected:
    std::shared_ptr<VirtualScheduler> clock = std::make_shared<VirtualScheduler>();
};

TEST_F(TimerTest, FiresEveryPeriodInTimeOrderAcrossTimers) {
    std::vector<std::string> fired;
    // Both timers are due at 4000. The one started first goes first, which is why "slow@4000"
    // comes before "fast@4000" below.
    Timer slow(4000ms, [&] { fired.push_back("slow@" + std::to_string(clock->Now().count())); }, clock);
    Timer fast(1000ms, [&] { fired.push_back("fast@" + std::to_string(clock->Now().count())); }, clock);
    slow.Start();
    fast.Start();
    EXPECT_TRUE(slow.Enabled());
    clock->Advance(4000ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"fast@1000", "fast@2000", "fast@3000", "slow@4000", "fast@4000"}));
}

TEST_F(TimerTest, StopFromInsideHandlerEndsTicksAndRestartBeginsAFreshPeriod) {
    int ticks = 0;
    Timer* self = nullptr;
    // The handler reaches its own timer through self, which must be set before Start.
    Timer timer(1000ms, [&] {
        if (++ticks == 3) self->Stop();
    }, clock);
    self = &timer;
    timer.Start();
    clock->Advance(10000ms);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.Enabled());

    // The restart happens at 10500, so the next tick is due at 11500. A timer that kept its old
    // rhythm would tick at 11000 and fail the 999 ms check.
    clock->Advance(500ms);
    timer.Start();
    clock->Advance(999ms);
    EXPECT_EQ(ticks, 3);
    clock->Advance(1ms);
    EXPECT_EQ(ticks, 4);
}

TEST_F(TimerTest, StoppedOrDisposedTimerNeverFiresAgain) {
    int ticks = 0;
    auto timer = std::make_unique<Timer>(1000ms, [&] { ++ticks; }, clock);
    timer->Start();
    clock->Advance(1000ms);
    timer->Stop();
    timer->Start();  // the tick planned by the first start must not come back
    timer->Dispose();
    timer->Start();  // ignored once disposed
    clock->Advance(5000ms);
    EXPECT_EQ(ticks, 1);
    timer.reset();
    clock->Advance(5000ms);
    // Ticks that were planned and then cancelled must not linger in the scheduler either.
    EXPECT_EQ(clock->PendingCount(), 0u);
}

TEST(RealTimerTest, HandlerRunsOnAWorkerThreadNotTheMainThread) {
    // Starts as true, so that the final false can only come from a handler that really ran.
    std::atomic<bool> onMain{true};
    std::atomic<int> ticks{0};
    Timer timer(5ms, [&] {
        onMain = MainThread::IsMainThread();
        ++ticks;
    }, platform::dispatch::Scheduler::CreateDefault());
    timer.Start();
    ASSERT_TRUE(MainThread::RunUntil([&] { return ticks >= 2; }, 5s));
    // Ends the ticks before the result is read.
    timer.Dispose();
    EXPECT_FALSE(onMain);
}

TEST(RealTimerTest, SlowTickCanDisposeItsOwnTimerWhileTheNextTickRuns) {
    std::atomic<int> ticks{0};
    std::atomic<bool> disposed{false};
    Timer* self = nullptr;
    auto timer = std::make_unique<Timer>(5ms, [&] {
        // Only the first tick goes on to dispose the timer. Later ones just count and return,
        // which releases the first from its wait.
        if (++ticks != 1) return;
        // Outlast the period, so that the next tick starts on another worker.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (ticks < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        // Called from inside a running tick, so Dispose must not wait for that tick to end.
        self->Dispose();
        disposed = true;
    }, platform::dispatch::Scheduler::CreateDefault());
    self = timer.get();
    timer->Start();
    // The limit of 10 seconds exceeds the handler's own wait of 5, so running out of it points to
    // Dispose rather than to a late second tick.
    if (!MainThread::RunUntil([&] { return disposed.load(); }, 10s)) {
        (void)timer.release();  // stuck in Dispose: destroying it would hang the test too
        FAIL() << "Dispose inside a tick waited for itself";
    }
    EXPECT_GE(ticks, 2);
}

TEST(GuardTest, AFailingPostedItemOrTimerTickIsLoggedAndWhatFollowsStillRuns) {
    testing::internal::CaptureStderr();
    bool laterRan = false;
    // One item throws a standard exception and the next a plain int. The third shows that neither
    // stops the queue.
    MainThread::Post([] { throw std::runtime_error("broken item"); });
    MainThread::Post([] { throw 42; });
    MainThread::Post([&] { laterRan = true; });
    MainThread::RunPending();

    auto clock = std::make_shared<VirtualScheduler>();
    int ticks = 0;
    Timer timer(1000ms, [&] {
        if (++ticks == 1) throw std::runtime_error("broken tick");
    }, clock);
    timer.Start();
    // Two periods: the tick at 1000 throws, and the one at 2000 must still come.
    clock->Advance(2000ms);
    // Work whose owner went away ends as expected: nothing to report.
    FireAndForget([]() -> Task<> {
        throw OwnerGone();
        // Never reached, but it makes the lambda a coroutine. The exception therefore ends up in
        // the task, not in the call itself.
        co_return;
    }());
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(laterRan);
    EXPECT_EQ(ticks, 2);
    for (const char* logged : {"broken item", "not a std::exception", "broken tick"})
        EXPECT_NE(log.find(logged), std::string::npos) << logged << " in " << log;
    EXPECT_EQ(log.find("owner"), std::string::npos) << log;
}

TEST(MainThreadTest, PostsAndResumesForAnOwnerAreDroppedOnceItIsGone) {
    auto gone = std::make_unique<QObject>();
    QObject kept;
    std::vector<std::string> ran;
    // The owner still exists when the work is queued. Whether it is gone has to be checked when
    // the work is about to run.
    MainThread::Post(gone.get(), [&] { ran.push_back("post for gone"); });
    MainThread::Post(&kept, [&] { ran.push_back("post for kept"); });

    // Coroutines whose answer comes on another thread hop back for their owner,
    // taken on the main thread before they left it.
    TaskCompletionSource<int> reply;
    // What the coroutine needs comes in as parameters, with the name by value, since it is still
    // used after the coroutine has been suspended.
    auto resumeFor = [](MainThread::Owner owner, Task<int> answer, std::vector<std::string>& ran,
                        std::string name) -> Task<> {
        co_await answer;
        co_await MainThread::Resume(owner);
        ran.push_back("resumed for " + name);
    };
    auto forGone = resumeFor(gone.get(), reply.GetTask(), ran, "gone");
    auto forKept = resumeFor(&kept, reply.GetTask(), ran, "kept");
    // SetResult resumes both coroutines on the worker, where they run up to Resume and queue their
    // hop. The join ensures this has happened before the owner is destroyed.
    std::thread worker([&] { reply.SetResult(1); });
    worker.join();

    gone.reset();
    testing::internal::CaptureStderr();
    MainThread::RunPending();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, (std::vector<std::string>{"post for kept", "resumed for kept"}));
    // A dropped hop must still complete its task, with OwnerGone, or whoever awaits it would wait
    // forever.
    ASSERT_TRUE(forGone.IsCompleted());
    EXPECT_THROW(forGone.Result(), OwnerGone);
    EXPECT_EQ(log, "");
}

TEST(MainThreadTest, WorkForAfterTheLaunchWaitsForItsEndAndKeepsItsOrder) {
    std::vector<std::string> ran;
    // With no launch under way, this acts like an ordinary post and runs at the next RunPending.
    MainThread::PostAfterLaunch([&] { ran.push_back("before any launch"); });
    MainThread::RunPending();
    MainThread::BeginLaunch();
    MainThread::PostAfterLaunch([&] { ran.push_back("first"); });
    // The join fixes the order: this item is queued after "first" and before the launch work.
    std::thread([&] { MainThread::PostAfterLaunch([&] { ran.push_back("second, from a worker"); }); }).join();
    MainThread::Post([&] { ran.push_back("launch work"); });
    // During the launch only ordinary posts run. The two items meant for later stay held back.
    MainThread::RunPending();
    EXPECT_EQ(ran, (std::vector<std::string>{"before any launch", "launch work"}));

    MainThread::EndLaunch();
    // Posted after the launch ended but before the held items have run, so it must still queue
    // behind them.
    MainThread::PostAfterLaunch([&] { ran.push_back("after the launch"); });
    MainThread::RunPending();
    EXPECT_EQ(ran, (std::vector<std::string>{"before any launch", "launch work", "first", "second, from a worker",
                                             "after the launch"}));
}

TEST(ShutdownTest, APoolRunsWhatWasQueuedAndASchedulerDropsWhatWasPending) {
    ThreadPool pool(2);
    std::atomic<int> ran{0};
    // Twenty items of at least 1 ms on two threads normally leave a queue when Shutdown is called.
    // It must return only after all have run.
    for (int i = 0; i < 20; ++i) pool.Post([&] {
        std::this_thread::sleep_for(1ms);
        ++ran;
    });
    pool.Shutdown();
    EXPECT_EQ(ran, 20);
    // The pointer's use count shows whether a closure is still held: 1 means that only this
    // variable is left.
    auto late = std::make_shared<int>();
    pool.Post([late] {});
    EXPECT_EQ(late.use_count(), 1) << "posted after the shutdown: dropped";

    auto scheduler = Scheduler::CreateDefault();
    auto pending = std::make_shared<int>();
    // An hour away, so it can't become due in the test. Shutdown must release it, and the later
    // request with no delay must not be kept either.
    scheduler->ScheduleAfter(std::chrono::hours(1), [pending] {});
    scheduler->Shutdown();
    scheduler->ScheduleAfter(0ms, [pending] {});
    EXPECT_EQ(pending.use_count(), 1) << "no work is kept to run";
}

// Each co_await binds tighter than the plus, so both values are awaited and then added, whichever
// task completes first.
Task<int> Add(Task<int> a, Task<int> b) { co_return co_await a + co_await b; }

Task<int> Throws() {
    throw std::runtime_error("boom");
    // Not reached, but needed to make this a coroutine: the exception is then stored in the task
    // and thrown where it is awaited.
    co_return 0;
}

// Takes the source by reference, so the source has to exist until the coroutine has called
// GetTask.
Task<std::thread::id> ResumeThreadAfter(TaskCompletionSource<int>& source) {
    co_await source.GetTask();
    co_return std::this_thread::get_id();
}

Task<bool> HopToMain() {
    co_await MainThread::Resume();
    co_return MainThread::IsMainThread();
}

TEST(TaskTest, ValuesAndExceptionsReachTheAwaiter) {
    TaskCompletionSource<int> a, b;
    auto sum = Add(a.GetTask(), b.GetTask());
    // The coroutine is parked, as neither source has a value yet. The results 2 and 40 then give
    // 42.
    EXPECT_FALSE(sum.IsCompleted());
    a.SetResult(2);
    b.SetResult(40);
    EXPECT_EQ(Wait(sum), 42);

    auto failing = [&]() -> Task<std::string> {
        try {
            co_await Throws();
        } catch (const std::runtime_error& e) {
            co_return std::string("caught ") + e.what();
        }
        co_return "none";
    }();
    EXPECT_EQ(Wait(failing), "caught boom");
}

TEST(TaskTest, ResumesOnTheThreadThatCompletedTheWork) {
    TaskCompletionSource<int> source;
    auto task = ResumeThreadAfter(source);
    std::thread::id completer;
    std::thread worker([&] {
        // Stored before SetResult, and read by the test only after the join.
        completer = std::this_thread::get_id();
        source.SetResult(1);
    });
    worker.join();
    EXPECT_EQ(Wait(task), completer);
    EXPECT_FALSE(source.SetResult(2)) << "only the first completion counts";
}

TEST(TaskTest, EveryTaskOfASourceCompletesWithItsValue) {
    TaskCompletionSource<std::string> source;
    // The task is a parameter, not a capture, because parameters live in the coroutine's frame
    // while the lambda object is gone after this statement.
    auto first = [](Task<std::string> t) -> Task<std::string> { co_return co_await t; }(source.GetTask());
    auto second = [](Task<std::string> t) -> Task<std::string> { co_return co_await t; }(source.GetTask());
    source.SetResult("answer");
    ASSERT_TRUE(first.IsCompleted());
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_EQ(first.Result(), "answer");
    EXPECT_EQ(second.Result(), "answer");
}

TEST(TaskTest, ResumeHopsToTheMainThread) {
    std::atomic<bool> done{false};
    bool onMain = false;
    ThreadPool::Shared().Post([&] {
        // Started on a pool thread, so HopToMain really has to change threads to return true.
        auto hop = HopToMain();
        // Wait on the worker: the main thread runs the rest of the coroutine.
        while (!hop.IsCompleted()) std::this_thread::sleep_for(1ms);
        onMain = hop.Result();
        // Set last: once the main thread sees it, onMain has its value and the worker is finished
        // with the locals.
        done = true;
    });
    ASSERT_TRUE(MainThread::RunUntil([&] { return done.load(); }));
    EXPECT_TRUE(onMain);
}

TEST(TaskTest, FireAndForgetLogsAnExceptionNobodyAwaited) {
    testing::internal::CaptureStderr();
    TaskCompletionSource<int> source;
    // The lambda object ends with this statement, so the coroutine may use its captured source
    // only before it suspends.
    FireAndForget([&]() -> Task<> {
        co_await source.GetTask();
        throw std::runtime_error("lost answer");
    }());
    // Resumes the coroutine on this very thread, so the exception has been logged before the
    // capture is read.
    source.SetResult(0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("lost answer"), std::string::npos) << log;
}

TEST(TaskTest, ManyTasksCompletedFromManyThreads) {
    constexpr int kCount = 200;
    std::vector<TaskCompletionSource<int>> sources(kCount);
    std::vector<Task<int>> tasks;
    for (auto& s : sources) tasks.push_back([](Task<int> t) -> Task<int> { co_return co_await t * 2; }(s.GetTask()));
    // The index is copied because the loop moves on before the work runs. The vector is shared,
    // and must neither grow nor go away until the waits below have finished.
    for (int i = 0; i < kCount; ++i) ThreadPool::Shared().Post([&, i] { sources[i].SetResult(i); });
    long total = 0;
    for (auto& t : tasks) total += Wait(t);
    // Each task doubles its index. The indexes 0 to 199 add up to 19900, so the total is 39800; a
    // lost or repeated result would normally change it.
    EXPECT_EQ(total, 2L * kCount * (kCount - 1) / 2);
}

}  // namespace

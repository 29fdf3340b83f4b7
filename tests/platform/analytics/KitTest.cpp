/*
 * Follows analytics hits from a tracker's Send through the kit's queue to an outbox file of JSON
 * lines or to an HTTP collector. The kit runs on a virtual clock, so tests pass dispatch intervals
 * with Advance instead of waiting; the collector tests also wait for real requests to arrive. Hits
 * that could not be delivered stay queued for a later attempt, and the tests read the labels back
 * to prove order, loss and repetition. An interval has to be set before time is advanced, and
 * Flush ends dispatching for its kit.
 */
#include "platform/Files.h"
#include "platform/analytics/Kit.h"
#include "platform/dispatch/VirtualScheduler.h"

#include "support/AnalyticsCapture.h"
#include "support/TestRecognitionService.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <thread>
#include <vector>

using platform::analytics::Hit;
using platform::analytics::Kit;
using namespace std::chrono_literals;

namespace {

class KitTest : public testing::Test {
protected:
    ~KitTest() override {
        platform::Files::OverrideDocumentsFolder({});
        std::error_code ec;
        // The error_code form keeps a failed deletion from throwing out of the destructor, which
        // would end the whole test program.
        std::filesystem::remove_all(folder, ec);
    }

    // An empty outboxPath makes the kit place its outbox in the documents folder. Every kit made
    // here shares the fixture's clock, so advancing that clock drives its dispatches.
    std::unique_ptr<Kit> MakeKit(std::filesystem::path outboxPath, std::size_t maxQueuedHits = Kit::kDefaultMaxQueuedHits) {
        Kit::Options options;
        options.outboxPath = std::move(outboxPath);
        options.maxQueuedHits = maxQueuedHits;
        options.scheduler = clock;
        return std::make_unique<Kit>(std::move(options));
    }

    static std::vector<std::string> Labels(const std::vector<nlohmann::json>& hits) {
        std::vector<std::string> labels;
        // A hit without a label, such as a screen view, yields an empty string, so the result has
        // one entry for each hit.
        for (const auto& hit : hits) labels.push_back(hit.value("label", ""));
        return labels;
    }

    std::shared_ptr<platform::dispatch::VirtualScheduler> clock = std::make_shared<platform::dispatch::VirtualScheduler>();
    std::filesystem::path folder = testing_support::MakeTempFolder("kit-test");
    // Built from folder, so it has to stay declared after it: members are initialized in the order
    // of their declaration.
    std::filesystem::path outbox = folder / "outbox.jsonl";
};

TEST_F(KitTest, FirstTrackerObtainedIsTheDefaultAndIdsGiveTheSameTracker) {
    auto kit = MakeKit(outbox);
    EXPECT_EQ(kit->DefaultTracker(), nullptr);

    auto first = kit->GetTracker("UA-1");
    auto second = kit->GetTracker("UA-2");
    EXPECT_EQ(kit->DefaultTracker(), first);
    EXPECT_EQ(kit->GetTracker("UA-1"), first);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->TrackingId(), "UA-2");
}

TEST_F(KitTest, QueuedHitsGoOutAsOneBatchAtEachDispatchInterval) {
    auto kit = MakeKit(outbox);
    kit->SetDispatchInterval(20.0);
    auto tracker = kit->GetTracker("UA-1");
    tracker->Send(Hit::Event("c", "a", "1", 1));
    tracker->Send(Hit::Event("c", "a", "2", 1));
    EXPECT_FALSE(std::filesystem::exists(outbox)) << "sending only queues";

    // The interval is given in seconds, so 20.0 is due at 20000 ms. The test stops one millisecond
    // short, finds no file, and then takes the last step.
    clock->Advance(19999ms);
    EXPECT_FALSE(std::filesystem::exists(outbox));
    clock->Advance(1ms);
    EXPECT_EQ(Labels(testing_support::ReadJsonLines(outbox)), (std::vector<std::string>{"1", "2"}));

    tracker->Send(Hit::Event("c", "a", "3", 1));
    clock->Advance(20000ms);
    // The second batch is appended: the file still starts with the two hits of the first.
    EXPECT_EQ(Labels(testing_support::ReadJsonLines(outbox)), (std::vector<std::string>{"1", "2", "3"}));

    // Zero turns the regular dispatch off, so hit "4" stays queued however far the clock moves.
    kit->SetDispatchInterval(0);
    tracker->Send(Hit::Event("c", "a", "4", 1));
    clock->Advance(3600s);
    EXPECT_EQ(testing_support::ReadJsonLines(outbox).size(), 3u) << "no interval, no dispatch";
}

TEST_F(KitTest, OutboxInTheDocumentsFolderHoldsOneJsonLinePerHit) {
    // Set before the kit is made, so the outbox lands in the temporary folder whether the kit
    // looks up the documents folder at construction or at dispatch.
    platform::Files::OverrideDocumentsFolder(folder);
    auto kit = MakeKit({});
    kit->SetDispatchInterval(1.0);
    auto tracker = kit->GetTracker("UA-1");
    // The name belongs to the tracker, not to a hit, and so it appears in the event below as well
    // as in the screen view.
    tracker->SetScreenName("Catalogue");
    tracker->Send(Hit::ScreenView());
    tracker->Send(Hit::Event("Sound", "Tap", "Robin", 1));
    clock->Advance(1s);

    auto hits = testing_support::ReadJsonLines(folder / Kit::kOutboxFileName);
    ASSERT_EQ(hits.size(), 2u);
    for (auto& hit : hits) {
        EXPECT_GT(hit.value("time", 0LL), 0);
        // The time differs from run to run, so it is only checked to be positive and then taken
        // out. What is left is compared exactly, which also rules out unexpected members.
        hit.erase("time");
    }
    EXPECT_EQ(hits[0], (nlohmann::json{{"type", "screenview"}, {"trackingId", "UA-1"}, {"screenName", "Catalogue"}}));
    EXPECT_EQ(hits[1], (nlohmann::json{{"type", "event"},
                                       {"trackingId", "UA-1"},
                                       {"screenName", "Catalogue"},
                                       {"category", "Sound"},
                                       {"action", "Tap"},
                                       {"label", "Robin"},
                                       {"value", 1}}));
}

TEST_F(KitTest, UndeliveredBatchIsKeptForTheNextIntervalWithinTheBound) {
    // With room for three hits, "1" and "2" survive the first failed interval. "3" and "4" would
    // make four, so the oldest, "1", is dropped, and the third interval writes "2", "3" and "4".
    auto kit = MakeKit(outbox, 3);
    kit->SetDispatchInterval(1.0);
    auto tracker = kit->GetTracker("UA-1");
    std::filesystem::create_directory(outbox);  // a folder in its place: the outbox cannot be written

    tracker->Send(Hit::Event("c", "a", "1", 1));
    tracker->Send(Hit::Event("c", "a", "2", 1));
    clock->Advance(1s);
    tracker->Send(Hit::Event("c", "a", "3", 1));
    tracker->Send(Hit::Event("c", "a", "4", 1));
    clock->Advance(1s);

    std::filesystem::remove(outbox);
    clock->Advance(1s);
    EXPECT_EQ(Labels(testing_support::ReadJsonLines(outbox)), (std::vector<std::string>{"2", "3", "4"}));
    clock->Advance(1s);
    EXPECT_EQ(testing_support::ReadJsonLines(outbox).size(), 3u) << "a delivered batch is not sent again";
}

TEST_F(KitTest, HitWithBrokenUtf8TextIsDeliveredAndDoesNotBlockTheQueue) {
    auto kit = MakeKit(outbox);
    kit->SetDispatchInterval(1.0);
    auto tracker = kit->GetTracker("UA-1");
    // The bytes 0xff and 0xfe never occur in valid UTF-8, and nlohmann::json by default throws
    // when it serializes such text. A hit that failed like this each time would hold up the ones
    // behind it, which is why "after" has to arrive too.
    tracker->Send(Hit::Event("c", "a", "Banner: \xff\xfe", 1));
    tracker->Send(Hit::Event("c", "a", "after", 1));
    clock->Advance(1s);
    const auto labels = Labels(testing_support::ReadJsonLines(outbox));
    ASSERT_EQ(labels.size(), 2u);
    // Only the readable start is compared, leaving open what stands in for the broken bytes.
    EXPECT_EQ(labels[0].rfind("Banner: ", 0), 0u);
    EXPECT_EQ(labels[1], "after");
}

TEST_F(KitTest, CollectorThatFailsThenRecoversReceivesEveryHitOnceInOrder) {
    testing_support::TestRecognitionService collector;
    auto answer = [](int status) {
        testing_support::TestRecognitionService::Answer answer;
        answer.status = status;
        return answer;
    };
    // The first two answers are failures that must keep the batch queued, and the 204 accepts it.
    collector.SetAnswers("POST", "/collect", {answer(500), answer(503), answer(204)});
    Kit::Options options;
    options.collectorUrl = collector.BaseAddress() + "collect";
    options.scheduler = clock;
    Kit kit(std::move(options));
    kit.SetDispatchInterval(1.0);
    auto tracker = kit.GetTracker("UA-1");

    // Ticks while a batch is still on its way are skipped, so advance until the request arrives.
    auto dispatchUntil = [&](std::size_t requests) {
        // Each round moves the virtual clock one interval and then gives the real request up to 20
        // ms to arrive. The limit of 1000 rounds turns a missing request into a failure instead of
        // an endless loop, and a request too many also gives false.
        for (int i = 0; i < 1000 && collector.RequestCount() < requests; ++i) {
            clock->Advance(1s);
            collector.WaitForRequests(requests, 20ms);
        }
        return collector.RequestCount() == requests;
    };
    auto labelsOf = [](const testing_support::TestRecognitionService::ReceivedRequest& request) {
        return Labels(nlohmann::json::parse(request.body).at(Kit::kBatchMember).get<std::vector<nlohmann::json>>());
    };

    tracker->Send(Hit::Event("c", "a", "1", 1));
    tracker->Send(Hit::Event("c", "a", "2", 1));
    ASSERT_TRUE(dispatchUntil(1));
    // Sent after the first request has arrived, so it is not part of that batch. It joins "1" and
    // "2" in the queue, and the third request must carry all three in order.
    tracker->Send(Hit::Event("c", "a", "3", 1));
    ASSERT_TRUE(dispatchUntil(2));
    ASSERT_TRUE(dispatchUntil(3));
    tracker->Send(Hit::Event("c", "a", "4", 1));
    ASSERT_TRUE(dispatchUntil(4));

    const auto requests = collector.Requests();
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(labelsOf(requests[0]), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(labelsOf(requests[2]), (std::vector<std::string>{"1", "2", "3"}));
    // After the accepted third request only the new hit is left, which shows that delivered hits
    // leave the queue.
    EXPECT_EQ(labelsOf(requests[3]), (std::vector<std::string>{"4"}));
}

// An orderly exit before the next dispatch: what was recorded since the last one is not lost.
TEST_F(KitTest, FlushAtExitDeliversWhatIsStillQueued) {
    testing_support::TestRecognitionService collector;
    const struct {
        const char* name;
        std::optional<int> collectorStatus;  // none: no collector
        bool inOutbox;
    } cases[] = {{"outbox", std::nullopt, true}, {"collector takes it", 204, false}, {"collector fails", 500, true}};
    for (const auto& exit : cases) {
        SCOPED_TRACE(exit.name);
        // The outbox and the collector are shared by the three cases, so what an earlier one left
        // behind is cleared first.
        std::filesystem::remove(outbox);
        collector.ClearRequests();
        Kit::Options options;
        options.outboxPath = outbox;
        options.scheduler = clock;
        if (exit.collectorStatus) {
            collector.SetAnswer("POST", "/collect", {*exit.collectorStatus});
            options.collectorUrl = collector.BaseAddress() + "collect";
        }
        Kit kit(std::move(options));
        kit.SetDispatchInterval(20.0);
        auto tracker = kit.GetTracker("UA-1");
        tracker->Send(Hit::Event("c", "a", "1", 1));
        // Hit "1" goes out at the 20 second mark. "2" and "3" are only 5 seconds into the next
        // interval when Flush is called, so nothing but Flush can deliver them.
        clock->Advance(20s);
        tracker->Send(Hit::Event("c", "a", "2", 1));
        tracker->Send(Hit::Event("c", "a", "3", 1));
        clock->Advance(5s);
        // Lets the request with hit "1" reach the collector before Flush runs; without a collector
        // there is nothing to wait for.
        collector.WaitForRequests(exit.collectorStatus ? 1 : 0);

        kit.Flush();
        const auto saved = Labels(testing_support::ReadJsonLines(outbox));
        std::vector<std::string> posted;
        for (const auto& request : collector.Requests())
            for (const auto& label :
                 Labels(nlohmann::json::parse(request.body).at(Kit::kBatchMember).get<std::vector<nlohmann::json>>()))
                posted.push_back(label);
        // With a failing collector the hits must end up in the outbox, in order and including "1"
        // from the earlier attempt. The posts are not compared there, since a refused hit may be
        // posted more than once.
        EXPECT_EQ(exit.inOutbox ? saved : posted, (std::vector<std::string>{"1", "2", "3"}));
        tracker->Send(Hit::Event("c", "a", "4", 1));
        // Three more intervals pass, yet a hit sent after Flush must not reach the outbox.
        clock->Advance(60s);
        EXPECT_EQ(Labels(testing_support::ReadJsonLines(outbox)), saved) << "nothing is dispatched after the exit";
    }
}

TEST_F(KitTest, SendersOnManyThreadsLoseNothingWhileBatchesGoOut) {
    auto kit = MakeKit(outbox);
    // This is 1 ms, so each Advance in the loop below makes a dispatch due while the senders are
    // still adding hits.
    kit->SetDispatchInterval(0.001);
    auto tracker = kit->GetTracker("UA-1");
    constexpr int kThreads = 4;
    constexpr int kHitsEach = 200;

    std::vector<std::thread> senders;
    std::atomic<int> running{kThreads};
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < kHitsEach; ++i)
                tracker->Send(Hit::Event("c", "a", std::to_string(t) + ":" + std::to_string(i), 1));
            // Counted down after the thread's last Send, so once the loop sees zero every hit has
            // been handed over.
            --running;
        });
    while (running > 0) clock->Advance(1ms);
    for (auto& sender : senders) sender.join();
    // One more interval takes along the hits that were queued after the last dispatch in the loop.
    clock->Advance(1ms);

    const auto labels = Labels(testing_support::ReadJsonLines(outbox));
    EXPECT_EQ(labels.size(), static_cast<std::size_t>(kThreads * kHitsEach));
    // The labels "0:0" to "3:199" are all different, so 800 lines with 800 distinct labels mean
    // that no hit was lost or written twice.
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size());
}

}  // namespace

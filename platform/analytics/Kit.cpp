/*
 * Collects hits in a bounded queue and delivers them in batches. The queue lives in a State: the
 * timer and the trackers reach it through weak pointers, while a post under way owns it, so it can
 * outlast the kit. A timer tick moves the whole queue into one batch, which is posted or appended
 * to the outbox; Finish then ends the dispatch and puts a failed batch back. The kit's mutex
 * guards timer, interval and trackers, the State's mutex the queue and the dispatching flag.
 */
#include "platform/analytics/Kit.h"

#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/dispatch/Task.h"
#include "platform/dispatch/Timer.h"
#include "platform/net/HttpClient.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <vector>

namespace platform::analytics {

namespace {

constexpr const char* kContentTypeHeader = "Content-Type";
constexpr const char* kJsonContentType = "application/json";

// Labels may carry outside text; a broken UTF-8 sequence must not make a
// batch undeliverable and block every hit queued behind it.
std::string Serialise(const nlohmann::json& json) {
    // The indent of -1 keeps the output on one line, which the outbox needs for its one hit per
    // line.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// The first three fields are set in the Kit constructor before the timer starts and stay
// unchanged, so they may be read without the mutex.
struct Kit::State {
    std::optional<std::string> collectorUrl;
    std::filesystem::path outboxPath;
    std::size_t maxQueuedHits = kDefaultMaxQueuedHits;

    std::mutex mutex;
    std::condition_variable idle;  // dispatching went false
    std::deque<Hit> queue;
    bool dispatching = false;  // one batch at a time, so batches keep their order

    void Enqueue(Hit hit) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(hit));
        TrimLocked();
    }

    // Call with the mutex held. With a limit of 1000, a failed batch of 600 put back before 500
    // newer hits makes 1100, and the first 100 of that batch are dropped.
    void TrimLocked() {
        std::size_t dropped = 0;
        while (queue.size() > maxQueuedHits) {
            queue.pop_front();
            ++dropped;
        }
        if (dropped > 0)
            LogLine("Analytics: queue full, " + std::to_string(dropped) + " oldest hits dropped");
    }

    // Runs on the timer's thread, never on a sender's.
    void Dispatch(const std::shared_ptr<State>& self) {
        std::vector<Hit> batch;
        {
            std::lock_guard lock(mutex);
            // A tick that comes during a dispatch does nothing; its hits wait for a later tick.
            if (dispatching || queue.empty()) return;
            // From here each path must end in Finish, which clears the flag; otherwise no later
            // batch would go out.
            dispatching = true;
            batch.assign(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
            queue.clear();
        }
        if (collectorUrl) {
            dispatch::FireAndForget(PostBatch(self, std::move(batch)));
            return;
        }
        std::string failure;
        // An exception becomes a failure text, so that Finish still runs and the hits are kept.
        try {
            failure = AppendToOutbox(batch);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        Finish(std::move(batch), failure);
    }

    // Empty `failure`: delivered. Otherwise the batch goes back in front of
    // whatever was queued meanwhile.
    void Finish(std::vector<Hit> batch, const std::string& failure) {
        std::lock_guard lock(mutex);
        dispatching = false;
        // A waiting Flush cannot go on until this method releases the mutex, so it already sees
        // the hits put back below.
        idle.notify_all();
        if (failure.empty()) return;
        LogLine("Analytics: dispatch failed (" + failure + "), " + std::to_string(batch.size()) +
                " hits kept for the next dispatch");
        queue.insert(queue.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        TrimLocked();
    }

    // Main thread, at exit: waits for a dispatch under way, then writes out the rest.
    void Flush(const std::shared_ptr<State>& self) {
        // One deadline covers both waits: if the batch under way takes 2 of the 3 seconds, 1
        // second is left for the last one.
        const auto deadline = std::chrono::steady_clock::now() + kExitWait;
        std::vector<Hit> batch;
        {
            std::unique_lock lock(mutex);
            idle.wait_until(lock, deadline, [&] { return !dispatching; });
            if (queue.empty()) return;
            batch.assign(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
            queue.clear();
        }
        // This text stays non-empty without a collector, which leads straight to the outbox below.
        std::string failure = "no collector";
        if (collectorUrl) {
            auto delivered = std::make_shared<std::promise<std::string>>();
            auto answer = delivered->get_future();
            // The task gets a copy of the batch, because this method still needs the hits if it
            // has to write them to the outbox.
            dispatch::FireAndForget(PostAndTell(self, batch, delivered));
            failure = answer.wait_until(deadline) == std::future_status::ready ? answer.get()
                                                                                : "the collector did not answer in time";
        }
        if (failure.empty()) return;
        try {
            failure = AppendToOutbox(batch);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (!failure.empty())
            LogLine("Analytics: " + std::to_string(batch.size()) + " hits lost at exit (" + failure + ")");
    }

    // Shares ownership of the promise, which must still exist when the answer comes after Flush
    // has stopped waiting.
    static dispatch::Task<> PostAndTell(std::shared_ptr<State> self, std::vector<Hit> batch,
                                        std::shared_ptr<std::promise<std::string>> delivered) {
        delivered->set_value(co_await Post(self, batch));
    }

    static dispatch::Task<> PostBatch(std::shared_ptr<State> self, std::vector<Hit> batch) {
        std::string failure = co_await Post(self, batch);
        self->Finish(std::move(batch), failure);
    }

    // Empty when the collector took the batch, else why not.
    static dispatch::Task<std::string> Post(std::shared_ptr<State> self, const std::vector<Hit>& batch) {
        std::string failure;
        try {
            nlohmann::json hits = nlohmann::json::array();
            for (const auto& hit : batch) hits.push_back(hit.ToJson());
            net::HttpRequest request;
            request.method = "POST";
            request.url = *self->collectorUrl;
            request.headers = {{kContentTypeHeader, kJsonContentType}};
            // The body is an object with one member, the array of hits.
            request.body = Serialise(nlohmann::json{{kBatchMember, std::move(hits)}});
            request.timeout = kCollectorTimeout;
            auto sending = Platform::Instance().Get<net::HttpClient>()->Send(std::move(request));
            const auto response = co_await sending;
            if (!response.IsSuccess()) failure = "collector answered " + std::to_string(response.status);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        co_return failure;
    }

    std::string AppendToOutbox(const std::vector<Hit>& batch) const {
        const auto path = outboxPath.empty() ? Files::DocumentsFolder() / kOutboxFileName : outboxPath;
        // All lines are put together before the file is opened, so a hit that fails to serialise
        // leaves the file untouched.
        std::string lines;
        for (const auto& hit : batch) lines += Serialise(hit.ToJson()) + '\n';
        std::ofstream out(path, std::ios::binary | std::ios::app);
        if (!out) return "cannot open " + path.string();
        out << lines;
        // Pushes the buffered text out, so that a write error shows in the stream state before the
        // hits count as delivered.
        out.flush();
        if (!out) return "cannot write " + path.string();
        return {};
    }
};

std::shared_ptr<Kit> Kit::CreateDefault() {
    Options options;
    auto url = Platform::Instance().Get<Bundle>()->Text(kCollectorUrlKey);
    // An empty address counts as none, so the hits go to the outbox file.
    if (url && !url->empty()) options.collectorUrl = std::move(url);
    return std::make_shared<Kit>(std::move(options));
}

Kit::Kit() : Kit(Options{}) {}

Kit::Kit(Options options) : state_(std::make_shared<State>()), scheduler_(std::move(options.scheduler)) {
    state_->collectorUrl = std::move(options.collectorUrl);
    state_->outboxPath = std::move(options.outboxPath);
    // At least 1, since a limit of zero would drop each hit as soon as it is queued.
    state_->maxQueuedHits = std::max<std::size_t>(options.maxQueuedHits, 1);
    if (!scheduler_) scheduler_ = Platform::Instance().Get<dispatch::Scheduler>();
    std::lock_guard lock(mutex_);
    RestartTimerLocked();
}

// Does not deliver hits that are still queued; Flush has to be called before for that.
Kit::~Kit() {
    std::lock_guard lock(mutex_);
    timer_.reset();
}

void Kit::SetDispatchInterval(double seconds) {
    std::lock_guard lock(mutex_);
    interval_ = seconds;
    RestartTimerLocked();
}

double Kit::DispatchInterval() const {
    std::lock_guard lock(mutex_);
    return interval_;
}

void Kit::RestartTimerLocked() {
    timer_.reset();
    // Written as a negation so that NaN also stops automatic dispatch.
    if (!(interval_ > 0)) return;
    const auto period = std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(interval_ * 1000.0)));
    std::weak_ptr<State> weak = state_;
    timer_ = std::make_unique<dispatch::Timer>(
        period,
        [weak] {
            if (auto state = weak.lock()) state->Dispatch(state);
        },
        scheduler_);
    timer_->Start();
}

std::shared_ptr<Tracker> Kit::GetTracker(const std::string& trackingId) {
    std::lock_guard lock(mutex_);
    // A new id inserts a null pointer here, which the test below then fills.
    auto& tracker = trackers_[trackingId];
    if (!tracker) {
        std::weak_ptr<State> weak = state_;
        // A tracker may outlive the kit; once the State is gone, its hits are discarded.
        tracker = std::make_shared<Tracker>(trackingId, [weak](Hit hit) {
            if (auto state = weak.lock()) state->Enqueue(std::move(hit));
        });
        if (!defaultTracker_) defaultTracker_ = tracker;
    }
    return tracker;
}

void Kit::Flush() {
    {
        std::lock_guard lock(mutex_);
        timer_.reset();
    }
    // Runs without the kit's mutex, so trackers can still be obtained during the wait.
    state_->Flush(state_);
}

std::shared_ptr<Tracker> Kit::DefaultTracker() const {
    std::lock_guard lock(mutex_);
    return defaultTracker_;
}

}  // namespace platform::analytics

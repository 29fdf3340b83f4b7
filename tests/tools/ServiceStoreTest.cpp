/*
 * Checks that the row totals a store reports agree with what its database file holds, and that
 * reading them does not block on a write in progress. The first test runs a script of saves,
 * deletes and reopenings, comparing the store's totals after each step with a fresh scan of the
 * file. The second freezes a write inside SQLite through an update hook, asks for the totals from
 * another thread, then lets the write finish. The hook reaches only connections opened while it is
 * installed, so it must be in place before the store is created.
 */
#include "ServiceStore.h"

#include "core/storage/SQLiteConnection.h"
#include "support/TempDocumentsFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace recognition_service {

bool operator==(const ServiceStore::Counts& a, const ServiceStore::Counts& b) {
    return a.recognitions == b.recognitions && a.samplesRequests == b.samplesRequests && a.reports == b.reports &&
           a.spottings == b.spottings;
}

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Counts.
void PrintTo(const ServiceStore::Counts& c, std::ostream* out) {
    *out << "{recognitions " << c.recognitions << ", samples requests " << c.samplesRequests << ", reports "
         << c.reports << ", spottings " << c.spottings << "}";
}

namespace {

ServiceStore::Spotting ASpotting(const std::string& bird) {
    ServiceStore::Spotting s;
    s.userKey = "user";
    s.installation = "installation";
    s.birdKey = bird;
    s.time = "2024-05-01 10:01:00";
    return s;
}

// What the file holds, counted by scanning it on a connection of its own.
ServiceStore::Counts Scanned(const std::filesystem::path& file) {
    // A second connection sees only committed rows, so a total raised without a stored row shows
    // up as a difference. Deleted spottings keep their row with Deleted set, hence the filter in
    // the last query.
    core::SQLiteConnection db(file);
    const auto count = [&](const char* sql) { return std::get<int64_t>(*db.ExecuteScalar(sql)); };
    return {count("SELECT COUNT(*) FROM Recognitions"), count("SELECT COUNT(*) FROM SamplesRequests"),
            count("SELECT COUNT(*) FROM Reports"), count("SELECT COUNT(*) FROM Spottings WHERE Deleted IS NULL")};
}

TEST(ServiceStoreTest, CountsFollowEveryStoreDeleteAndRestart) {
    TempDocumentsFolder folder;
    const auto file = folder.Path() / "service.sqlite";
    auto store = std::make_unique<ServiceStore>(file);
    std::vector<std::string> ids;
    // The steps capture the store pointer by reference, so those after a restart use the new
    // store. On a restart the new store opens the file before the old one is destroyed.
    const struct {
        const char* name;
        std::function<void()> step;
    } steps[] = {
        {"three recognitions, one answered",
         [&] {
             for (int i = 0; i < 3; ++i) store->AddRecognition({});
             store->SetRecognitionAnswer(1, true, "common_blackbird", 80, "{}");
         }},
        {"two samples requests and a report",
         [&] {
             store->AddSamplesRequest({}, "[]");
             store->AddSamplesRequest({}, "[]");
             store->AddReport({});
         }},
        {"four spottings saved, one of them again",
         [&] {
             for (const char* bird : {"a", "b", "c", "d"}) ids.push_back(store->SaveSpotting("", ASpotting(bird)));
             // Saving under an existing id must return that id and leave the total at four.
             EXPECT_EQ(store->SaveSpotting(ids[1], ASpotting("b2")), ids[1]);
         }},
        {"a restart", [&] { store = std::make_unique<ServiceStore>(file); }},
        {"one spotting deleted twice, an unknown one and a malformed id",
         [&] {
             EXPECT_TRUE(store->DeleteSpotting(ids[0], "installation"));
             EXPECT_FALSE(store->DeleteSpotting(ids[0], "installation"));
             EXPECT_FALSE(store->DeleteSpotting("999", "installation"));
             EXPECT_FALSE(store->DeleteSpotting("x1", "installation"));
         }},
        {"the deleted spotting saved again, which stores a new one",
         [&] { EXPECT_NE(store->SaveSpotting(ids[0], ASpotting("a")), ids[0]); }},
        {"a restart after the deletes", [&] { store = std::make_unique<ServiceStore>(file); }},
        {"another delete and a recognition after the restart",
         [&] {
             EXPECT_TRUE(store->DeleteSpotting(ids[2], "installation"));
             store->AddRecognition({});
         }},
        {"a last restart", [&] { store = std::make_unique<ServiceStore>(file); }},
    };
    EXPECT_EQ(store->Count(), ServiceStore::Counts{}) << "a new file";
    for (const auto& s : steps) {
        s.step();
        EXPECT_EQ(store->Count(), Scanned(file)) << s.name;
    }
    // Fixed numbers catch an error shared by both sides: 3 + 1 recognitions, and 4 - 1 + 1 - 1 = 3
    // spottings.
    EXPECT_EQ(store->Count(), (ServiceStore::Counts{4, 2, 1, 3}));
}

// Holds every row change of the connections opened while it is installed
// (SQLite calls it for each connection as it opens), once armed, until released.
class RowChangeHold {
public:
    RowChangeHold() {
        // Set before registering, because Install hands this pointer to each connection that
        // opens.
        current_ = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Install));
    }
    ~RowChangeHold() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Install));
        Release();
        current_ = nullptr;
    }
    void Arm() {
        std::lock_guard lock(mutex_);
        armed_ = true;
        // Clears the previous round's flags; a stale released_ would let the next write run
        // straight through.
        entered_ = released_ = false;
    }
    // Until a row change is held, in the middle of its statement.
    void WaitEntered() {
        // There is no time limit: a write that changes no row never fires the hook and hangs the
        // test here.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        // Disarming lets further row changes of the same write pass without stopping.
        armed_ = false;
        changed_.notify_all();
    }

private:
    static int Install(sqlite3* db, char**, const sqlite3_api_routines*) {
        sqlite3_update_hook(db, &Changed, current_);
        return SQLITE_OK;
    }
    // Runs on the writing thread inside its SQLite statement, so waiting here keeps that write
    // unfinished. The wait gives up mutex_, which lets Release get in.
    static void Changed(void* self, int, const char*, const char*, sqlite3_int64) {
        auto& hold = *static_cast<RowChangeHold*>(self);
        std::unique_lock lock(hold.mutex_);
        if (!hold.armed_) return;
        hold.entered_ = true;
        hold.changed_.notify_all();
        hold.changed_.wait(lock, [&] { return hold.released_; });
    }

    static inline RowChangeHold* current_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false, entered_ = false, released_ = false;
};

// The status address counts while recognitions are being stored: a count
// must never wait for a write that is under way.
TEST(ServiceStoreTest, CountingNeverWaitsForAWriteUnderWay) {
    TempDocumentsFolder folder;
    // Declared before the store so that it is destroyed after it; the store's connections keep a
    // pointer to it.
    RowChangeHold hold;
    auto store = std::make_unique<ServiceStore>(folder.Path() / "service.sqlite");
    const int64_t recognition = store->AddRecognition({});
    const std::string spotting = store->SaveSpotting("", ASpotting("a"));
    const struct {
        const char* name;
        std::function<void()> write;
    } writes[] = {
        {"a recognition stored", [&] { store->AddRecognition({}); }},
        {"a recognition's answer", [&] { store->SetRecognitionAnswer(recognition, true, "a", 90, "{}"); }},
        {"a samples request", [&] { store->AddSamplesRequest({}, "[]"); }},
        {"a report", [&] { store->AddReport({}); }},
        {"a spotting saved", [&] { store->SaveSpotting(spotting, ASpotting("b")); }},
        {"a spotting deleted", [&] { store->DeleteSpotting(spotting, "installation"); }},
    };
    // Order matters: the delete comes last because the save before it needs the spotting to exist.
    for (const auto& w : writes) {
        const auto counted = store->Count();
        hold.Arm();
        std::thread writing(w.write);
        hold.WaitEntered();
        // The explicit async policy forces a real thread; a deferred call would never become ready
        // within the wait.
        auto counting = std::async(std::launch::async, [&] { return store->Count(); });
        // Only a count that waits comes near this bound; one that does not answers at once.
        const bool answered = counting.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Release comes before the join and the checks, since the writer, and a count blocked
        // behind it, could not finish otherwise. The join also keeps the next Arm from resetting
        // released_ before this writer has woken.
        hold.Release();
        writing.join();
        EXPECT_TRUE(answered) << w.name << ": the count waited for the write";
        EXPECT_EQ(counting.get(), counted) << w.name << ": a write under way is not counted yet";
    }
    // One recognition from the setup plus one from the loop; the only spotting was deleted.
    EXPECT_EQ(store->Count(), (ServiceStore::Counts{2, 1, 1, 0}));
}

}  // namespace
}  // namespace recognition_service

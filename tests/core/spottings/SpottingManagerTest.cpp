/*
 * Runs SpottingManager against a SQLite file in a temporary documents folder and a local test
 * service that answers its HTTP requests. The fixture points the installed bundle at that service
 * and resets the shared instances, so each test starts with an empty list and no rows. Saving and
 * deleting change the file and the list at once, while the service's answer is handled later on
 * the main thread. Tests therefore pump that thread through Request or Handled before they check
 * what an answer changed. A restart is played by resetting the instances and calling Instance
 * again over the same file.
 */
#include "core/spottings/SpottingManager.h"

#include "core/results/RecognitionResult.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/UserSettings.h"
#include "core/spottings/SpottingDatabase.h"
#include "core/storage/SQLiteConnection.h"
#include "core/support/HashHelper.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/Wait.h"
#include "support/TempDocumentsFolder.h"
#include "support/TestRecognitionService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace core {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainThread;
using platform::dispatch::Wait;
using testing_support::TestRecognitionService;

constexpr const char* kKey = "test-signing-key";
constexpr const char* kSavePath = "/spottings/save";
constexpr const char* kDeletePath = "/spottings/delete";
// The blank and the ampersand would break a query string that was put together without escaping.
constexpr const char* kUserKey = "user key&1";
constexpr const char* kUniqueId = "install-42";
constexpr const char* kSaved = R"({"ServerId": "srv-1", "Status": "OK"})";
constexpr const char* kDeleted = R"({"Status": "OK"})";

// The signature as the service checks it: MD5 of text + key, first 6 hex digits.
std::string Signature(const std::string& text) { return HashHelper::Md5Hex(text + kKey).substr(0, 6); }

// Members are built before the constructor body and destroyed after the destructor body. The
// service address is therefore known when the bundle is made, and the instances are reset while
// the folder and the service still exist.
class SpottingManagerTest : public ::testing::Test {
protected:
    SpottingManagerTest() {
        platform::Platform::Instance().Install(std::make_shared<platform::Bundle>(nlohmann::json{
            {"Version", "1.0"}, {"ServiceBaseAddress", service.BaseAddress()}, {"RequestSigningKey", kKey}}));
        // The reset comes before the settings are filled in, because it would drop values set
        // earlier.
        ResetAll();
        auto& settings = UserSettings::Instance();
        settings.SetUserKey(kUserKey);
        settings.SetEmail("amsel@example.org");
        settings.SetUniqueId(kUniqueId);
        service.SetAnswer("GET", kSavePath, {200, kSaved});
        service.SetAnswer("GET", kDeletePath, {200, kDeleted});
    }
    ~SpottingManagerTest() override {
        ResetAll();
        platform::Platform::Instance().Reset();
    }

    // Drops the manager before the database it saves through. The SQLite file stays on disk, which
    // is what lets a test play a restart.
    static void ResetAll() {
        SpottingManager::ResetForTest();
        SpottingDatabase::ResetForTest();
        UserSettings::ResetForTest();
        SettingsStore::ResetForTest();
    }

    // The last argument is the recording path. With nullopt there is no sound file for a save or
    // delete to deal with.
    static std::shared_ptr<Spotting> NewSpotting(std::string description = "a robin") {
        return std::make_shared<Spotting>("name", std::move(description), "robin", std::nullopt);
    }

    // Waits for the service to have had `count` requests and gives the main
    // thread a moment for their answers (wait with Handled where an answer matters).
    TestRecognitionService::ReceivedRequest Request(std::size_t count) {
        // The count runs from the start of the test, not from the last call, so Request(3) returns
        // the request at index 2. If too few arrive, this check fails without stopping and at()
        // then throws.
        EXPECT_TRUE(service.WaitForRequests(count));
        // The condition is never true, so the main thread is pumped for the full 200 ms.
        MainThread::RunUntil([] { return false; }, std::chrono::milliseconds(200));
        return service.Requests().at(count - 1);
    }

    // The first request the service received for `path`. Requests sent one
    // right after the other may arrive in either order.
    TestRecognitionService::ReceivedRequest RequestTo(const std::string& path) {
        for (const auto& request : service.Requests())
            if (request.path == path) return request;
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded here and an empty request is returned.
        ADD_FAILURE() << "no request for " << path;
        return {};
    }

    // Answers are handled on the main thread some time after the service sent them.
    static bool Handled(const std::function<bool()>& done) {
        // Returns as soon as the condition holds, and gives false if it still does not after ten
        // seconds.
        return MainThread::RunUntil(done, std::chrono::seconds(10));
    }

    int64_t StoredRows(const std::string& where) {
        // A separate connection sees only what has been committed, so the count shows what is
        // really in the file. The argument is either empty or a whole WHERE clause, keyword
        // included.
        SQLiteConnection reader(documents.Path() / SpottingDatabase::kFileName);
        return std::get<int64_t>(*reader.ExecuteScalar("SELECT COUNT(*) FROM \"Spotting\" " + where));
    }

    TempDocumentsFolder documents;
    TestRecognitionService service;
};

TEST_F(SpottingManagerTest, SavingAddsANewSpottingToTheListOnce) {
    auto& manager = SpottingManager::Instance();
    auto saved = NewSpotting("saved twice");
    manager.Save(saved);
    EXPECT_TRUE(saved->Saved());
    EXPECT_EQ(StoredRows("WHERE \"Saved\" = 0"), 1);  // written before Saved is set
    manager.Save(saved);
    auto listed = NewSpotting("listed first");
    manager.AddToList(listed);
    // This spotting is already listed, so saving it must store a row without adding a second
    // entry.
    manager.Save(listed);

    EXPECT_EQ(manager.Spottings()->Items(), (SpottingList::ItemList{saved, listed}));
    EXPECT_EQ(StoredRows(""), 2);
    // Each save sends a request, even a repeated one: three saves give three requests but only two
    // rows.
    Request(3);
}

TEST_F(SpottingManagerTest, SavingDoesNotWaitForTheService) {
    // With the answer held back for a second, a Save that waited for it would already show
    // Uploaded as true at the checks below.
    service.SetAnswer("GET", kSavePath, {200, kSaved, "application/json", std::chrono::seconds(1)});
    auto spotting = NewSpotting();

    SpottingManager::Instance().Save(spotting);

    EXPECT_NE(spotting->Id(), 0);
    EXPECT_EQ(StoredRows(""), 1);
    EXPECT_FALSE(spotting->Uploaded());
    // The late answer is still taken; nothing is left in flight when the test ends.
    EXPECT_TRUE(Handled([&] { return spotting->Uploaded(); }));
}

TEST_F(SpottingManagerTest, TheAnswersIdIsStoredWhenItComesSoThatADeleteAfterARestartCarriesIt) {
    // The delay leaves time to edit the spotting between the request and its answer.
    service.SetAnswer("GET", kSavePath, {200, kSaved, "application/json", std::chrono::milliseconds(300)});
    auto spotting = NewSpotting();
    SpottingManager::Instance().Save(spotting);
    // Only the answer is written: an edit the user has not saved stays unsaved.
    spotting->SetDescription("edited, not saved");
    spotting->SetSaved(false);
    // The parameter must be present but empty, since a missing one would not compare equal to an
    // empty text.
    EXPECT_EQ(Request(1).Param("server"), "");
    ASSERT_TRUE(Handled([&] { return spotting->ServerId() == "srv-1"; }));
    EXPECT_TRUE(spotting->Uploaded());
    // The description column still holds the text from the save, which shows that taking the
    // answer does not write the whole spotting again.
    EXPECT_EQ(StoredRows("WHERE \"ServerId\" = 'srv-1' AND \"Uploaded\" = 1 AND \"Description\" = 'a robin'"), 1);

    ResetAll();
    UserSettings::Instance().SetUniqueId(kUniqueId);
    auto& restarted = SpottingManager::Instance();
    ASSERT_EQ(restarted.Spottings()->Items().size(), 1U);
    // Holds its own pointer, so the spotting stays alive once Delete takes it off the list.
    const auto stored = restarted.Spottings()->Items().front();
    restarted.Delete(stored);
    EXPECT_EQ(Request(2).Param("server"), "srv-1");
}

TEST_F(SpottingManagerTest, TheSaveRequestCarriesTheValuesUnchangedAndSignsThemUnescaped) {
    const std::string description = "Amsel & Drossel = 2 birds? ü/é 100%";
    // A missing result and a result without answer text must both be sent as an empty text. The
    // third text holds an ampersand, to test escaping and signing together.
    const struct {
        std::shared_ptr<RecognitionResult> result;
        std::string resultText;
    } cases[] = {{nullptr, ""}, {std::make_shared<RecognitionResult>(), ""}, {nullptr, "answer 7&8"}};
    std::size_t count = 0;
    for (const auto& c : cases) {
        auto spotting = NewSpotting(description);
        auto result = c.result;
        if (!c.resultText.empty()) {
            result = std::make_shared<RecognitionResult>();
            result->SetAnswerText(c.resultText);
        }
        spotting->SetResult(result);
        // Sends directly, without Save, and waits for the outcome, so the request has already been
        // received when it is read by index below.
        EXPECT_TRUE(Wait(SpottingManager::SendSaveRequestAsync(spotting)));

        const auto request = service.Requests().at(count++);
        EXPECT_EQ(request.Param("user"), kUserKey);
        EXPECT_EQ(request.Param("email"), "amsel@example.org");
        EXPECT_EQ(request.Param("id"), kUniqueId);
        EXPECT_EQ(request.Param("result"), c.resultText);
        EXPECT_EQ(request.Param("description"), description);
        EXPECT_EQ(request.Param("bird"), "robin");
        const auto time = request.Param("time").value_or("");
        EXPECT_FALSE(time.empty());
        // The signed text is user key, unique id, result text and time, joined without separators.
        // In the third case it starts "user key&1install-42answer 7&8" and ends with the time the
        // request carried.
        EXPECT_EQ(request.Param("sig"), Signature(kUserKey + std::string(kUniqueId) + c.resultText + time));
        // Escaped on the way: nine parameters whatever the texts hold, no raw blank or non-ASCII byte.
        EXPECT_EQ(std::count(request.query.begin(), request.query.end(), '&'), 8) << request.query;
        // In UTF-8 both ü and é begin with the byte C3, so either letter sent raw would be found
        // here.
        EXPECT_EQ(request.query.find_first_of(" \x80\xc3"), std::string::npos) << request.query;
    }
}

TEST_F(SpottingManagerTest, AnswersThatCannotBeUsedLeaveTheSpottingAsItWas) {
    const struct {
        TestRecognitionService::Answer answer;
        // True means the service replied with success, even if the body is of no use. Only the
        // HTTP status decides this, so the 500 case is false although its body is a valid answer.
        bool answered;
    } cases[] = {
        {{200, R"({"Status": "OK"})"}, true},        // no id
        {{200, R"({"ServerId": "srv-2"})"}, true},   // no status
        {{200, R"(["srv-2", "OK"])"}, true},         // not an object
        {{200, "Thank you"}, true},                  // not JSON
        {{500, kSaved}, false},                      // an error is no answer
    };
    for (const auto& c : cases) {
        service.SetAnswer("GET", kSavePath, c.answer);
        auto spotting = NewSpotting();
        // An id set beforehand shows that an unusable answer neither replaces nor clears it.
        spotting->SetServerId("srv-0");
        EXPECT_EQ(Wait(SpottingManager::SendSaveRequestAsync(spotting)), c.answered) << c.answer.body;
        EXPECT_EQ(spotting->ServerId(), "srv-0") << c.answer.body;
        EXPECT_FALSE(spotting->Uploaded()) << c.answer.body;
    }
}

TEST_F(SpottingManagerTest, NoServiceAtAllIsNoAnswer) {
    // Replaces the fixture's bundle with one whose address has nothing expected to listen on it,
    // so both sends must end with false.
    platform::Platform::Instance().Install(std::make_shared<platform::Bundle>(nlohmann::json{
        {"ServiceBaseAddress", "http://127.0.0.1:1/"}, {"RequestSigningKey", kKey}}));
    auto spotting = NewSpotting();
    EXPECT_FALSE(Wait(SpottingManager::SendSaveRequestAsync(spotting)));
    EXPECT_FALSE(Wait(SpottingManager::SendDeleteRequestAsync(spotting)));
    EXPECT_FALSE(spotting->Uploaded());
}

TEST_F(SpottingManagerTest, DeletingRemovesFileRowsAndEntryAndTellsTheService) {
    auto& manager = SpottingManager::Instance();
    const fs::path recording = documents.Path() / "own.m4a";
    std::ofstream(recording) << "audio";
    auto spotting = std::make_shared<Spotting>("name", "gone", "robin", recording.string());
    auto other = NewSpotting("stays");
    manager.Save(spotting);
    manager.Save(other);
    Request(2);
    // The delete can only carry srv-1 once the answer to the save has been taken.
    ASSERT_TRUE(Handled([&] { return spotting->Uploaded(); }));
    ASSERT_EQ(manager.Spottings()->Items().front(), spotting);

    // The list's own element, as a list screen passes it: it outlives its removal.
    manager.Delete(manager.Spottings()->Items().front());

    EXPECT_FALSE(fs::exists(recording));
    EXPECT_EQ(StoredRows(""), 1);
    EXPECT_EQ(manager.Spottings()->Items(), SpottingList::ItemList{other});
    const auto request = Request(3);
    EXPECT_EQ(request.path, kDeletePath);
    EXPECT_EQ(request.Param("server"), "srv-1");
    EXPECT_EQ(request.Param("user"), kUserKey);
    // A delete signs the user key, unique id and time, without the result text that a save
    // includes.
    EXPECT_EQ(request.Param("sig"), Signature(kUserKey + std::string(kUniqueId) + request.Param("time").value_or("")));
    // The answer to the delete clears the uploaded mark, but the server id is kept.
    EXPECT_TRUE(Handled([&] { return !spotting->Uploaded(); }));
    EXPECT_EQ(spotting->ServerId(), "srv-1");
}

TEST_F(SpottingManagerTest, DeletingANeverStoredSpottingTouchesNoOtherRow) {
    auto& manager = SpottingManager::Instance();
    manager.Save(NewSpotting("stored"));
    // Its id is still 0, so the delete must not match the row of the stored spotting.
    auto unsaved = NewSpotting("in the list only");
    manager.AddToList(unsaved);

    manager.Delete(unsaved);

    EXPECT_EQ(StoredRows(""), 1);
    EXPECT_EQ(manager.Spottings()->Items().size(), 1u);
    Request(2);
    // The save and the delete may arrive in either order, so the request is looked up by path
    // rather than by position.
    EXPECT_EQ(RequestTo(kDeletePath).Param("server"), "");
}

TEST_F(SpottingManagerTest, AFailedSaveIsReportedAndTheSpottingIsNeitherListedMarkedNorSent) {
    auto& manager = SpottingManager::Instance();
    {
        // The manager was fetched first, so the table exists and can be dropped. The inner block
        // closes this connection before the save is tried.
        SQLiteConnection other(documents.Path() / SpottingDatabase::kFileName);
        other.Execute("DROP TABLE \"Spotting\"");
    }
    auto spotting = NewSpotting();

    // Keeps the expected error message out of the test output.
    testing::internal::CaptureStderr();
    const bool saved = manager.Save(spotting);
    testing::internal::GetCapturedStderr();

    EXPECT_FALSE(saved);
    EXPECT_FALSE(spotting->Saved());
    EXPECT_EQ(spotting->Id(), 0);
    EXPECT_TRUE(manager.Spottings()->Items().empty()) << "the list shows what is stored";
    // A request would have been started before Save returned; give it time to arrive.
    MainThread::RunUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(service.Requests().empty());

    // With the table back, the same object can be saved again, so the failed attempt left nothing
    // behind that blocks a retry.
    SpottingDatabase::Instance().CreateMissingTables();
    EXPECT_TRUE(manager.Save(spotting));
    EXPECT_TRUE(spotting->Saved());
    EXPECT_EQ(manager.Spottings()->Items(), SpottingList::ItemList{spotting});
    Request(1);
}

TEST_F(SpottingManagerTest, DeletingKeepsARecordingOutsideTheDocumentsFolder) {
    auto& manager = SpottingManager::Instance();
    // The sibling's path begins with the whole documents path, as "/tmp/docs-elsewhere" does with
    // "/tmp/docs". A plain comparison of text prefixes would wrongly take it for a path inside.
    const fs::path elsewhere = documents.Path().string() + "-elsewhere";  // a sibling of the documents folder
    fs::create_directory(elsewhere);
    const fs::path outside = elsewhere / "theirs.m4a";
    std::ofstream(outside) << "not ours";
    fs::create_directory_symlink(elsewhere, documents.Path() / "link");
    // All three paths lead to the same file: directly, by climbing out with "..", and through a
    // link inside the documents folder. The last two begin inside it, so the path has to be
    // resolved before it is judged.
    const std::string paths[] = {
        outside.string(),
        (documents.Path() / ".." / elsewhere.filename() / "theirs.m4a").string(),
        (documents.Path() / "link" / "theirs.m4a").string(),
    };
    for (const auto& path : paths) {
        auto spotting = std::make_shared<Spotting>("name", "theirs", "robin", path);
        manager.Save(spotting);

        testing::internal::CaptureStderr();
        manager.Delete(spotting);
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_TRUE(fs::exists(outside)) << path;
        EXPECT_NE(log.find(SpottingManager::kOutsideRecordingLogText), std::string::npos) << path;
        // The spotting itself is still deleted; only the file is left alone.
        EXPECT_EQ(StoredRows(""), 0) << path;
    }
    // Three rounds with one save and one delete each make six requests.
    Request(6);
    // This folder lies beside the temporary documents folder, so the test removes it itself.
    fs::remove_all(elsewhere);
}

TEST_F(SpottingManagerTest, FindByIdGivesTheFirstInListOrder) {
    auto& manager = SpottingManager::Instance();
    auto first = NewSpotting("first"), second = NewSpotting("second");
    manager.AddToList(first);
    manager.AddToList(second);

    // Neither spotting has been stored, so both have id 0 and the earlier entry wins.
    EXPECT_EQ(manager.FindById(0), first);
    EXPECT_EQ(manager.FindById(7), nullptr);
    manager.Save(second);
    EXPECT_EQ(manager.FindById(second->Id()), second);
    Request(1);
}

TEST_F(SpottingManagerTest, ReloadKeepsOnlyTheStoredSpottings) {
    auto& manager = SpottingManager::Instance();
    auto stored = NewSpotting("stored");
    manager.Save(stored);
    manager.AddToList(NewSpotting("memory only"));
    const auto before = manager.Spottings();

    manager.Reload();

    ASSERT_EQ(manager.Spottings()->Items().size(), 1u);
    // Reload puts a new list object in place, so code that kept the earlier one has to fetch it
    // again.
    EXPECT_NE(manager.Spottings(), before);
    EXPECT_EQ(manager.Spottings()->Items()[0]->Description(), "stored");
    EXPECT_EQ(manager.Spottings()->Items()[0]->Id(), stored->Id());
    Request(1);

    // A new manager loads what was stored.
    SpottingManager::ResetForTest();
    EXPECT_EQ(SpottingManager::Instance().Spottings()->Items().size(), 1u);
}

// A save copies the recording into the kept folder before its transaction;
// killed in between, the copy is named by no spotting. The next start clears
// it, unless some stored spotting could not be read, which may name it.
TEST_F(SpottingManagerTest, KeptRecordingsNoSpottingNamesAreClearedAtTheNextStart) {
    const fs::path kept = documents.Path() / SpottingManager::kKeptRecordingsFolder;
    const auto keep = [&](const std::string& name) {
        // Created on every call, because each case below starts by removing the folder.
        fs::create_directories(kept);
        std::ofstream(kept / name) << "sound";
        return (kept / name).string();
    };
    const struct {
        const char* what;
        std::function<void()> damage;  // to the stored spottings, before the start
        bool cleared;
    } cases[] = {
        {"every spotting read", {}, true},
        {"a spotting row unreadable",
         [&] {
             // Id 1 is the spotting saved first, the one naming named.m4a. Its date can no longer
             // be read, so that name is lost to the clearing, which must then delete nothing.
             SQLiteConnection(documents.Path() / SpottingDatabase::kFileName)
                 .Execute(R"(UPDATE "Spotting" SET "Date" = 'yesterday' WHERE "Id" = 1)");
         },
         false},
        {"an earlier file set aside", [&] { std::ofstream(documents.Path() / "Spottings.sqlite.unreadable") << "x"; },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The instances are dropped before the files are removed, so no open database is left on a
        // deleted file.
        ResetAll();
        fs::remove_all(kept);
        fs::remove(documents.Path() / SpottingDatabase::kFileName);
        fs::remove(documents.Path() / "Spottings.sqlite.unreadable");
        auto named = NewSpotting("named");
        named->SetRecordingPath(keep("named.m4a"));
        auto moved = NewSpotting("moved with its documents folder");
        // The stored folder no longer matches, yet a file of that name is in the kept folder. It
        // must survive even when clearing runs, so file names have to count, not whole paths.
        moved->SetRecordingPath("/elsewhere/KeptRecordings/moved.m4a");
        keep("moved.m4a");
        // Saving through the database alone copies no recording and sends no request, so the kept
        // folder holds just what the test put there.
        SpottingDatabase::Instance().Save(*named);
        SpottingDatabase::Instance().Save(*moved);
        keep("unnamed.m4a");  // a save killed after the copy
        // The first case has no damage function, and calling an empty std::function would throw.
        if (c.damage) c.damage();
        ResetAll();

        testing::internal::CaptureStderr();
        // Creating the manager is the start that triggers the clearing.
        SpottingManager::Instance();
        testing::internal::GetCapturedStderr();

        EXPECT_TRUE(fs::exists(kept / "named.m4a"));
        EXPECT_TRUE(fs::exists(kept / "moved.m4a"));
        EXPECT_EQ(fs::exists(kept / "unnamed.m4a"), !c.cleared);
    }
}

}  // namespace
}  // namespace core

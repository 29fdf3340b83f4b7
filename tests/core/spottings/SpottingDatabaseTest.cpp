/*
 * Runs the spotting database on a real SQLite file: saving a spotting with its result and matches,
 * loading, deleting, and carrying on when rows, pages, tables or the whole file are unusable. Data
 * enters through Save, through a second connection or as raw bytes written into the file. It is
 * checked by loading again, by counts read over a connection of the test's own, and by the
 * captured error output and the queued notices. ResetForTest followed by Instance stands for a new
 * launch, and it has to come before a test deletes or overwrites a file that the singleton has
 * open.
 */
#include "core/spottings/SpottingDatabase.h"

#include "core/results/RecognitionMatch.h"
#include "core/results/RecognitionResult.h"
#include "core/storage/SQLiteConnection.h"
#include "platform/UserNotices.h"
#include "support/TempDocumentsFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Makes an unsaved result with one match per key, in the order given. The scores start at 90
// percent and fall by 10, so three keys get 90, 80 and 70 and the first is the best match.
std::shared_ptr<RecognitionResult> ResultOf(std::vector<std::string> keys, std::string answerText = "answer") {
    auto result = std::make_shared<RecognitionResult>();
    result->SetAnswerText(std::move(answerText));
    float percent = 90.0F;
    for (auto& key : keys) {
        result->Matches()->push_back(std::make_shared<RecognitionMatch>(std::move(key), percent));
        percent -= 10.0F;
    }
    return result;
}

// Without a result the spotting stands for one that was never recognised. The name, the bird key
// and the recording path are the same for all, so tests tell spottings apart by their description.
std::shared_ptr<Spotting> SpottingOf(std::string description, std::shared_ptr<RecognitionResult> result = nullptr) {
    auto spotting = std::make_shared<Spotting>("name", std::move(description), "robin", "/recordings/a.m4a");
    spotting->SetResult(std::move(result));
    return spotting;
}

// Keeps the order of the list, so comparing keys also checks the order in which matches were
// stored and loaded.
std::vector<std::string> KeysOf(const RecognitionResult& result) {
    std::vector<std::string> keys;
    for (const auto& match : *result.Matches()) keys.push_back(match->BirdKey());
    return keys;
}

class SpottingDatabaseTest : public ::testing::Test {
protected:
    // The documents member is built before this body runs and destroyed after the destructor's
    // body, so the database is closed while its folder still exists.
    SpottingDatabaseTest() {
        SpottingDatabase::ResetForTest();
        platform::UserNotices::ResetForTest();
    }
    ~SpottingDatabaseTest() override {
        SpottingDatabase::ResetForTest();
        platform::UserNotices::ResetForTest();
    }

    // What the user has been told, oldest first.
    static std::vector<platform::UserNotices::Notice> Notices() {
        std::vector<platform::UserNotices::Notice> notices;
        while (auto notice = platform::UserNotices::Instance().TakeNext()) notices.push_back(std::move(*notice));
        return notices;
    }

    fs::path File() const { return documents.Path() / SpottingDatabase::kFileName; }

    // What the file holds, read through a connection of the test's own.
    int64_t Rows(const std::string& table, const std::string& where = "") {
        // A separate connection sees committed data only, so a count cannot include rows of a
        // transaction that is still open. It closes when the function returns and leaves the file
        // free.
        SQLiteConnection reader(File());
        return std::get<int64_t>(*reader.ExecuteScalar("SELECT COUNT(*) FROM \"" + table + "\" " + where));
    }
    // Sorted by id, the values follow the order of insertion. Each has to be an integer, since
    // std::get throws on any other type, a null included.
    std::vector<int64_t> Column(const std::string& table, const std::string& column) {
        SQLiteConnection reader(File());
        auto statement = reader.Prepare("SELECT \"" + column + "\" FROM \"" + table + "\" ORDER BY \"Id\"");
        std::vector<int64_t> values;
        while (statement.Step()) values.push_back(std::get<int64_t>(statement.Column(0)));
        return values;
    }

    TempDocumentsFolder documents;
};

TEST_F(SpottingDatabaseTest, FirstLaunchMakesThreeEmptyTablesAndTheSecondKeepsThem) {
    auto& database = SpottingDatabase::Instance();
    ASSERT_NE(database.Connection(), nullptr);
    EXPECT_EQ(database.Path(), File());
    EXPECT_TRUE(SpottingDatabase::TableExists<Spotting>(*database.Connection()));
    EXPECT_TRUE(SpottingDatabase::TableExists<RecognitionResult>(*database.Connection()));
    EXPECT_TRUE(SpottingDatabase::TableExists<RecognitionMatch>(*database.Connection()));
    EXPECT_TRUE(database.LoadAll()->Items().empty());

    auto spotting = SpottingOf("kept", ResultOf({"wren"}));
    database.Save(*spotting);
    // Every table and index has a row in sqlite_master, so an unchanged count shows that the
    // second launch created nothing.
    const auto schema = Rows("sqlite_master");

    SpottingDatabase::ResetForTest();
    const auto loaded = SpottingDatabase::Instance().LoadAll();
    EXPECT_EQ(Rows("sqlite_master"), schema);
    ASSERT_EQ(loaded->Items().size(), 1u);
    EXPECT_EQ(loaded->Items()[0]->Description(), "kept");
    EXPECT_EQ(KeysOf(*loaded->Items()[0]->Result()), std::vector<std::string>{"wren"});
}

TEST_F(SpottingDatabaseTest, SavingWritesIdsAndParentIdsAndSavingAgainInsertsNothing) {
    auto& database = SpottingDatabase::Instance();
    // A spotting without a result goes in first so that the next one gets id 2 while its result
    // gets id 1. With equal ids, a mix-up of the two parent columns would not show.
    auto other = SpottingOf("first");
    database.Save(*other);
    auto spotting = SpottingOf("second", ResultOf({"robin", "wren", "blackbird"}));

    database.Save(*spotting);

    EXPECT_EQ(spotting->Id(), 2);
    const auto& result = spotting->Result();
    EXPECT_EQ(result->Id(), 1);
    EXPECT_EQ(result->SpottingId(), 2);
    // The matches get ids 1 to 3 in list order, and all of them name result 1 as their parent.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*result->Matches())[i]->Id(), static_cast<int32_t>(i + 1));
        EXPECT_EQ((*result->Matches())[i]->ResultId(), 1);
    }
    EXPECT_EQ(Column("RecognitionResult", "SpottingId"), std::vector<int64_t>{2});
    EXPECT_EQ(Column("RecognitionMatch", "ResultId"), (std::vector<int64_t>{1, 1, 1}));

    // The ids given by the first save turn the second into an update: the counts stay at 2, 1 and
    // 3 and only the text changes.
    spotting->SetDescription("changed");
    database.Save(*spotting);
    EXPECT_EQ(Rows("Spotting"), 2);
    EXPECT_EQ(Rows("RecognitionResult"), 1);
    EXPECT_EQ(Rows("RecognitionMatch"), 3);
    EXPECT_EQ(Rows("Spotting", "WHERE \"Description\" = 'changed'"), 1);
}

TEST_F(SpottingDatabaseTest, LoadingGivesBackWhatWasStored) {
    auto& database = SpottingDatabase::Instance();
    // Quotes, a semicolon and a comment mark would break a statement pasted together from text, so
    // the description has to travel as a bound value.
    auto bare = SpottingOf("it's \"bare\"; DROP TABLE Spotting; --");
    bare->SetBirdKey(std::nullopt);
    auto full = SpottingOf("Amsel im Garten, ü", ResultOf({"wren", "robin", "blackbird"}, "answer-7"));
    // The 250 milliseconds check that the date is stored with its fraction and not cut to the
    // second.
    full->SetDate(OffsetDateTime::FromInstant(sys_days{2024y / June / 3} + 7h + 15min + 250ms));
    full->SetLatitude(48.2);
    full->SetLongitude(11.6);
    full->SetServerId("srv-9");
    full->SetUploaded(true);
    full->Result()->SetShowTip(true);
    full->Result()->SetAnswerInt(4);
    full->Result()->SetAnswerObject(R"({"k":1})");
    (*full->Result()->Matches())[0]->SetAnswerDouble(0.25);
    database.Save(*bare);
    database.Save(*full);

    const auto items = database.LoadAll()->Items();

    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Description(), bare->Description());
    EXPECT_EQ(items[0]->BirdKey(), std::nullopt);
    EXPECT_EQ(items[0]->Result(), nullptr);
    const auto& back = *items[1];
    EXPECT_EQ(back.Id(), full->Id());
    EXPECT_EQ(back.Description(), "Amsel im Garten, ü");
    EXPECT_EQ(back.RecordingPath(), "/recordings/a.m4a");
    EXPECT_EQ(back.Date().ToInstant(), full->Date().ToInstant());
    EXPECT_EQ(back.Latitude(), 48.2);
    EXPECT_EQ(back.Longitude(), 11.6);
    EXPECT_EQ(back.ServerId(), "srv-9");
    EXPECT_TRUE(back.Uploaded());
    // Writing a spotting to the database does not by itself turn this flag on.
    EXPECT_FALSE(back.Saved());
    ASSERT_NE(back.Result(), nullptr);
    EXPECT_EQ(back.Result()->AnswerText(), "answer-7");
    EXPECT_TRUE(back.Result()->ShowTip());
    EXPECT_EQ(back.Result()->AnswerInt(), 4);
    EXPECT_EQ(back.Result()->AnswerObject(), R"({"k":1})");
    EXPECT_EQ(KeysOf(*back.Result()), (std::vector<std::string>{"wren", "robin", "blackbird"}));
    // The helper gave the first match 90 percent, and the match reports it as the fraction 0.9.
    EXPECT_EQ(back.Result()->BestMatch()->Match(), 0.9F);
    EXPECT_EQ(back.Result()->BestMatch()->AnswerDouble(), 0.25);

    // The single lookups agree with the full load.
    const auto result = database.GetResult(full->Id());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(KeysOf(*result), (std::vector<std::string>{"wren", "robin", "blackbird"}));
    EXPECT_EQ(database.GetResult(bare->Id()), nullptr);
    // An unknown result id gives an empty list, while an unmatched spotting gives a null result,
    // as the line before shows.
    EXPECT_TRUE(database.GetMatches(999).empty());
}

TEST_F(SpottingDatabaseTest, RowsFiledOutOfOrderFindTheirParentsAndTheFirstResultRowWins) {
    auto& database = SpottingDatabase::Instance();
    // Saved without results, so both child tables are empty and the rows inserted below get ids
    // that count from 1.
    for (const char* description : {"one", "two", "three"}) database.Save(*SpottingOf(description));
    {
        // As a file changed by other means, or saved over time, may hold them.
        SQLiteConnection other(File());
        // These rows become results 1 to 4. Results 1 and 3 both belong to spotting 3, result 2
        // belongs to spotting 1, and result 4 names a spotting 9 that does not exist.
        other.Execute(R"(INSERT INTO "RecognitionResult" ("SpottingId", "AnswerInt") VALUES )"
                      "(3, 31), (1, 11), (3, 32), (9, 91)");
        // Matches of different results are interleaved, so a loader that expects them grouped by
        // parent would mix them up. Those of result 3 and result 4 have no place to go and must be
        // dropped without stopping the load.
        other.Execute(R"(INSERT INTO "RecognitionMatch" ("ResultId", "BirdKey") VALUES )"
                      "(2, 'a'), (1, 'x'), (2, 'b'), (3, 'lost'), (1, 'y'), (4, 'orphan'), (2, 'c')");
    }

    testing::internal::CaptureStderr();
    const auto items = database.LoadAll()->Items();
    const std::string log = testing::internal::GetCapturedStderr();

    ASSERT_EQ(items.size(), 3u);
    ASSERT_NE(items[0]->Result(), nullptr);
    EXPECT_EQ(items[0]->Result()->AnswerInt(), 11);
    EXPECT_EQ(KeysOf(*items[0]->Result()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(items[1]->Result(), nullptr);
    ASSERT_NE(items[2]->Result(), nullptr);
    // Spotting 3 has two result rows, with 31 and 32. The one with the lower id is used, together
    // with its own matches x and y.
    EXPECT_EQ(items[2]->Result()->AnswerInt(), 31);
    EXPECT_EQ(KeysOf(*items[2]->Result()), (std::vector<std::string>{"x", "y"}));
    // The log shows each spotting as bird key and description, followed by its result, if there is
    // one, as id and number. Spotting one is therefore followed by result 2 with 11, which
    // confirms that the pairing goes by parent id and not by position.
    EXPECT_NE(log.find("robin | one\n2 | 11\nrobin | two\nrobin | three\n1 | 31\n"), std::string::npos) << log;
}

TEST_F(SpottingDatabaseTest, DeleteRemovesExactlyTheSpottingsRows) {
    auto& database = SpottingDatabase::Instance();
    database.Save(*SpottingOf("gone", ResultOf({"robin", "wren", "blackbird"})));
    database.Save(*SpottingOf("stays", ResultOf({"jay", "rook"})));
    const auto items = database.LoadAll()->Items();

    // Five matches are stored, three of them under the deleted spotting, so two must remain. A
    // delete that missed the child tables would leave rows that no spotting leads to.
    database.Delete(*items[0]);

    EXPECT_EQ(Rows("Spotting"), 1);
    EXPECT_EQ(Rows("Spotting", "WHERE \"Description\" = 'stays'"), 1);
    EXPECT_EQ(Rows("RecognitionResult"), 1);
    EXPECT_EQ(Rows("RecognitionMatch"), 2);
    EXPECT_EQ(KeysOf(*database.LoadAll()->Items()[0]->Result()), (std::vector<std::string>{"jay", "rook"}));

    // A spotting that was never stored has no rows to lose.
    database.Delete(*SpottingOf("never stored", ResultOf({"owl"})));
    // An unsaved spotting has the id 0, which no stored row carries, so nothing is deleted.
    EXPECT_EQ(Rows("Spotting"), 1);
    EXPECT_EQ(Rows("RecognitionMatch"), 2);
}

TEST_F(SpottingDatabaseTest, ANewResultReplacesTheStoredOne) {
    auto& database = SpottingDatabase::Instance();
    // The neighbour is there to show a delete that reaches too far when the other spotting's old
    // result is removed.
    auto neighbour = SpottingOf("neighbour", ResultOf({"jay"}));
    database.Save(*neighbour);
    auto spotting = SpottingOf("re-recognised", ResultOf({"robin", "wren", "blackbird"}));
    database.Save(*spotting);

    // The spotting has an id but its new result does not, so the save must insert the result and
    // also remove the old one. Loading takes the first result row of a spotting, so an old row
    // left in place would keep hiding the new one.
    spotting->SetResult(ResultOf({"nightingale", "thrush"}, "second answer"));
    database.Save(*spotting);

    EXPECT_EQ(Rows("RecognitionResult"), 2);
    EXPECT_EQ(Rows("RecognitionResult", "WHERE \"SpottingId\" = " + std::to_string(spotting->Id())), 1);
    // One match of the neighbour and two of the new result make 3; the three old ones are gone.
    EXPECT_EQ(Rows("RecognitionMatch"), 3);
    const auto items = database.LoadAll()->Items();
    EXPECT_EQ(items[1]->Result()->AnswerText(), "second answer");
    EXPECT_EQ(KeysOf(*items[1]->Result()), (std::vector<std::string>{"nightingale", "thrush"}));
    EXPECT_EQ(KeysOf(*items[0]->Result()), std::vector<std::string>{"jay"});

    // Deleting it afterwards leaves nothing of it behind.
    database.Delete(*items[1]);
    EXPECT_EQ(Rows("RecognitionResult"), 1);
    EXPECT_EQ(Rows("RecognitionMatch"), 1);
}

TEST_F(SpottingDatabaseTest, SpottingsSavedFromCopiesOfOneResultKeepTheirOwnMatches) {
    auto& database = SpottingDatabase::Instance();
    // Copying a result copies pointers, so both copies start out with the same match objects. If
    // the second save reused objects that already carry the ids of the first, it would update
    // those rows and move them to the other result instead of adding its own.
    const auto shown = ResultOf({"robin", "wren"});
    auto first = SpottingOf("first", std::make_shared<RecognitionResult>(*shown));
    auto second = SpottingOf("second", std::make_shared<RecognitionResult>(*shown));
    ASSERT_TRUE(database.Save(*first));
    // This copies the list of pointers, so the comparison further down asks whether the first
    // spotting still holds the very same objects, not just equal ones.
    const auto firstMatches = *first->Result()->Matches();

    ASSERT_TRUE(database.Save(*second));
    ASSERT_TRUE(database.Save(*first));  // saved again: its rows are updated, none added

    EXPECT_EQ(Rows("RecognitionMatch"), 4);
    EXPECT_EQ(*first->Result()->Matches(), firstMatches);
    // Each result has two rows of its own: matches 1 and 2 belong to result 1, matches 3 and 4 to
    // result 2.
    EXPECT_EQ(Column("RecognitionMatch", "ResultId"), (std::vector<int64_t>{1, 1, 2, 2}));
    auto items = database.LoadAll()->Items();
    EXPECT_EQ(KeysOf(*items[0]->Result()), (std::vector<std::string>{"robin", "wren"}));
    EXPECT_EQ(KeysOf(*items[1]->Result()), (std::vector<std::string>{"robin", "wren"}));

    // A third copy whose save fails keeps the shared matches it had.
    auto third = SpottingOf("third", std::make_shared<RecognitionResult>(*shown));
    {
        SQLiteConnection other(File());
        other.Execute("DROP TABLE \"RecognitionMatch\"");
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(database.Save(*third));
    testing::internal::GetCapturedStderr();
    // Pointers are compared again. A save that gives the spotting match objects of its own has to
    // put the shared ones back when it fails.
    EXPECT_EQ(*third->Result()->Matches(), *shown->Matches());
    EXPECT_EQ(firstMatches[0]->Id(), 1);
    EXPECT_EQ(firstMatches[0]->ResultId(), 1);
}

TEST_F(SpottingDatabaseTest, AFailedSaveLeavesNeitherRowsNorIds) {
    auto& database = SpottingDatabase::Instance();
    {
        // With only the match table gone, the spotting and its result could still be inserted. The
        // zero counts below therefore show that a failure undoes the whole save and not just its
        // last step.
        SQLiteConnection other(File());
        other.Execute("DROP TABLE \"RecognitionMatch\"");
    }
    auto spotting = SpottingOf("half", ResultOf({"robin", "wren"}));

    testing::internal::CaptureStderr();
    const bool saved = database.Save(*spotting);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(saved);
    EXPECT_NE(log.find(SpottingDatabase::kSaveFailedText), std::string::npos);
    EXPECT_EQ(Rows("Spotting"), 0);
    EXPECT_EQ(Rows("RecognitionResult"), 0);
    // The ids must return to 0 along with the rows. With an id left over, the next save would take
    // the spotting for a stored one and try to update a row that is not there.
    EXPECT_EQ(spotting->Id(), 0);
    EXPECT_EQ(spotting->Result()->Id(), 0);
    EXPECT_EQ(spotting->Result()->SpottingId(), 0);
    EXPECT_EQ((*spotting->Result()->Matches())[0]->Id(), 0);

    // Once the table is back, the next save inserts it as new.
    database.CreateMissingTables();
    EXPECT_TRUE(database.Save(*spotting));
    // The row that was undone used up no id, so the spotting is numbered as if the failed save had
    // not happened.
    EXPECT_EQ(spotting->Id(), 1);
    EXPECT_EQ(Rows("RecognitionMatch"), 2);
}

TEST_F(SpottingDatabaseTest, RowsThatCannotBeReadAreLeftOutKeptAsTheyAreAndToldOnce) {
    // SQLite keeps text in a numeric column when it cannot convert it, which is how these updates
    // succeed. A bad row costs what hangs on it: a bad spotting disappears, a bad result leaves
    // "two:-", and a bad match leaves one candidate. Match 3 belongs to spotting two because each
    // spotting stores two matches.
    const struct {
        const char* damage;  // a value of the wrong type, as an edit by other means leaves it
        const char* table;   // where the damaged row is, and how to find it
        const char* where;
        const char* loaded;  // description and candidate count of each spotting loaded
    } cases[] = {
        {R"(UPDATE "Spotting" SET "Date" = 'yesterday' WHERE "Id" = 2)", "Spotting", R"(WHERE "Date" = 'yesterday')",
         "one:2 three:2"},
        {R"(UPDATE "RecognitionResult" SET "AnswerInt" = 'many' WHERE "Id" = 2)", "RecognitionResult",
         R"(WHERE "AnswerInt" = 'many')", "one:2 two:- three:2"},
        {R"(UPDATE "RecognitionMatch" SET "Match" = 'high' WHERE "Id" = 3)", "RecognitionMatch",
         R"(WHERE "Match" = 'high')", "one:2 two:1 three:2"},
    };
    for (const auto& c : cases) {
        // The connection has to be closed before the file is deleted. Starting from a new file
        // makes the ids count from 1 again, which the fixed ids in the damage statements rely on.
        SpottingDatabase::ResetForTest();
        platform::UserNotices::ResetForTest();
        fs::remove(File());
        for (const char* description : {"one", "two", "three"})
            SpottingDatabase::Instance().Save(*SpottingOf(description, ResultOf({"robin", "wren"})));
        // The temporary connection closes at the end of the statement, and the reset after it
        // makes the next load start from the damaged file.
        SQLiteConnection(File()).Execute(c.damage);
        SpottingDatabase::ResetForTest();
        auto& database = SpottingDatabase::Instance();

        testing::internal::CaptureStderr();
        std::string loaded;
        const auto list = database.LoadAll();
        for (const auto& spotting : list->Items())
            loaded += (loaded.empty() ? "" : " ") + *spotting->Description() + ":" +
                      (spotting->Result() ? std::to_string(spotting->Result()->Matches()->size()) : "-");
        // A bad row must not stop new spottings from being saved, and the second load after it
        // must not repeat the notice.
        auto added = SpottingOf("four", ResultOf({"wren"}));
        EXPECT_TRUE(database.Save(*added)) << c.damage;
        database.LoadAll();
        testing::internal::GetCapturedStderr();

        EXPECT_EQ(loaded, c.loaded) << c.damage;
        // The row is found by its damaged value, so this shows that neither loading nor saving
        // deleted or overwrote it.
        EXPECT_EQ(Rows(c.table, c.where), 1) << c.damage;
        const auto notices = Notices();  // one, though the spottings were loaded twice
        ASSERT_EQ(notices.size(), 1u) << c.damage;
        EXPECT_EQ(notices[0].title, SpottingDatabase::kUnreadableTitle);
        EXPECT_NE(notices[0].message.find(File().string()), std::string::npos) << notices[0].message;
    }
}

// A damaged page inside a table, as a bad sector or a write cut short leaves
// it: what can still be read is shown and kept in a new file, the damaged file
// is set aside and the user told once, and saving works again.
TEST_F(SpottingDatabaseTest, ADamagedPageCostsOnlyTheRowsOnItAndTheFileIsReplaced) {
    // The page numbers come from dbstat, a virtual table that SQLite offers only when built with
    // it. A spotting count of 0 means that the expected number is worked out below from the number
    // of leaf pages.
    const struct {
        const char* what;
        const char* pages;  // the page to damage: the middle one of these, in tree order
        std::size_t spottings, matches;  // what the next launch shows
    } cases[] = {
        {"the match table's root page", R"(SELECT pageno FROM dbstat WHERE name = 'RecognitionMatch' AND path = '/')",
         32, 0},
        {"a page in the middle of the spotting table",
         R"(SELECT pageno FROM dbstat WHERE name = 'Spotting' AND pagetype = 'leaf' ORDER BY path)", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpottingDatabase::ResetForTest();
        platform::UserNotices::ResetForTest();
        // The paths are collected first and removed afterwards, because deleting while a directory
        // iterator runs may disturb it. This also clears the file that the previous round set
        // aside.
        std::vector<fs::path> earlier;
        for (const auto& entry : fs::directory_iterator(documents.Path())) earlier.push_back(entry.path());
        for (const auto& path : earlier) fs::remove(path);
        for (int i = 0; i < 32; ++i)  // long descriptions: a few spottings to a page
            SpottingDatabase::Instance().Save(
                *SpottingOf(std::to_string(i) + std::string(900, '.'), ResultOf({"robin", "wren", "jay"})));
        // Closes the database before its pages are read and then overwritten from outside.
        SpottingDatabase::ResetForTest();
        std::vector<int64_t> pages;
        int64_t pageSize = 0;
        {
            SQLiteConnection reader(File());
            pageSize = std::get<int64_t>(*reader.ExecuteScalar("PRAGMA page_size"));
            auto statement = reader.Prepare(c.pages);
            while (statement.Step()) pages.push_back(std::get<int64_t>(statement.Column(0)));
        }
        ASSERT_FALSE(pages.empty());
        const int64_t page = pages[pages.size() / 2];
        {
            std::fstream file(File(), std::ios::in | std::ios::out | std::ios::binary);
            // SQLite numbers pages from 1, so with 4096 bytes to a page, page 3 begins at byte
            // 8192. The twelve bytes cover the start of the page, where its header is, and the
            // cells further on keep their content.
            file.seekp((page - 1) * pageSize);
            file.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12);
        }
        std::ifstream damagedFile(File(), std::ios::binary);
        // Taken before the database opens the file again, so the file set aside can later be
        // compared with it byte for byte.
        const std::string damaged{std::istreambuf_iterator<char>(damagedFile), {}};
        damagedFile.close();

        testing::internal::CaptureStderr();
        auto& database = SpottingDatabase::Instance();
        // Loading runs into the damage and brings about the replacement, so the save and the
        // second load after it work on the new file.
        const auto items = database.LoadAll()->Items();
        auto added = SpottingOf("after", ResultOf({"owl"}));
        const bool saved = database.Save(*added);
        const auto again = database.LoadAll()->Items();
        const std::string log = testing::internal::GetCapturedStderr();

        // For the spotting table the loss is estimated as an even share. With 8 leaf pages there
        // are 4 spottings to a page, so 28 are expected and 26 are enough, because rows are not
        // spread quite evenly.
        const std::size_t expected = c.spottings ? c.spottings : 32 - (32 / pages.size());
        if (c.spottings) {
            EXPECT_EQ(items.size(), c.spottings);
        } else {  // the rows on either side of the page
            EXPECT_GE(items.size(), expected - 2);
        }
        // No more than the 32 saved spottings may appear, which would catch rows recovered twice.
        EXPECT_LT(items.size(), 33u);
        for (const auto& spotting : items) {
            // The result table is undamaged in both cases, so every spotting still readable has
            // its result. With the root of the match table gone, that result has no matches.
            ASSERT_NE(spotting->Result(), nullptr) << *spotting->Description();
            if (c.spottings) {
                EXPECT_EQ(spotting->Result()->Matches()->size(), c.matches);
            }
        }
        EXPECT_TRUE(saved);
        EXPECT_EQ(again.size(), items.size() + 1);
        EXPECT_EQ(again.back()->Description(), "after");
        EXPECT_GT(added->Id(), 32);  // no key of a lost row is handed out again
        fs::path aside = File();
        aside += SpottingDatabase::kUnreadableSuffix;
        const auto notices = Notices();
        // The file was loaded twice and written once, yet the user is told a single time.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].title, SpottingDatabase::kSalvagedTitle);
        EXPECT_EQ(notices[0].message, SpottingDatabase::kSalvagedMessage + aside.string());
        std::ifstream kept(aside, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged);
        EXPECT_NE(log.find(SpottingDatabase::kSalvagedText), std::string::npos);
        // This stays false although the second load read a sound file, since rows were lost on the
        // way to it.
        EXPECT_FALSE(database.LoadedEverything());

        // The next launch finds a sound file and says nothing more.
        SpottingDatabase::ResetForTest();
        // The new spotting is part of the count, so it was saved to the replacement file and not
        // to the one set aside.
        EXPECT_EQ(SpottingDatabase::Instance().LoadAll()->Items().size(), items.size() + 1);
        EXPECT_TRUE(Notices().empty());
    }
}

TEST_F(SpottingDatabaseTest, AFailedSaveSaysWhyInTheUsersTerms) {
    const struct {
        const char* pragma;
        const char* why;
    } cases[] = {
        {"PRAGMA query_only = ON", SpottingDatabase::kReadOnlyReason},  // as a read-only file or folder
        {"PRAGMA max_page_count = 1", SpottingDatabase::kFullReason},   // as a full disk: no page more
    };
    for (const auto& c : cases) {
        SpottingDatabase::ResetForTest();
        fs::remove(File());
        auto& database = SpottingDatabase::Instance();
        // Both settings belong to a connection and not to the file, so they have to be made on the
        // one that the database itself uses.
        database.Connection()->Execute(c.pragma);

        std::string why;
        testing::internal::CaptureStderr();
        // SQLite does not set the page limit below the present size of the file, so a small row
        // might still fit. A description of 100000 characters needs new pages and is certain to
        // hit the limit.
        const bool saved = database.Save(*SpottingOf(std::string(100000, 'x'), ResultOf({"robin"})), &why);
        testing::internal::GetCapturedStderr();

        EXPECT_FALSE(saved) << c.pragma;
        EXPECT_EQ(why, c.why) << c.pragma;
    }
}

TEST_F(SpottingDatabaseTest, AFileThatIsNoDatabaseIsKeptAsideAndAFreshOneUsed) {
    // A real database begins with a fixed header text, so SQLite refuses this file as a whole and
    // there are no rows to recover.
    const std::string garbage(4096, 'x');
    std::ofstream(File(), std::ios::binary) << garbage;

    testing::internal::CaptureStderr();
    auto& database = SpottingDatabase::Instance();
    const auto items = database.LoadAll()->Items();
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(items.empty());
    EXPECT_NE(log.find(SpottingDatabase::kKeptAsideText), std::string::npos);
    fs::path aside = File();
    aside += SpottingDatabase::kUnreadableSuffix;
    const auto notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, SpottingDatabase::kDamagedTitle);
    EXPECT_EQ(notices[0].message, SpottingDatabase::kKeptAsideMessage + aside.string());
    std::ifstream kept(aside, std::ios::binary);
    // The user may still need the old file, so its content must be unchanged under the new name.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);

    auto spotting = SpottingOf("after");
    // The replacement is usable at once, without another launch.
    database.Save(*spotting);
    EXPECT_EQ(database.LoadAll()->Items().size(), 1u);
}

// The store's own words ("database disk image is malformed") mean nothing to the user.
TEST_F(SpottingDatabaseTest, ADamagedTableIsToldInPlainWords) {
    {
        auto& database = SpottingDatabase::Instance();
        for (int i = 0; i < 32; ++i) {
            auto spotting = SpottingOf("kept " + std::to_string(i), ResultOf({"robin", "wren"}));
            database.Save(*spotting);
        }
    }
    int64_t page = 0;
    int64_t pageSize = 0;
    {
        SQLiteConnection reader(File());
        // The root page number is read while the file is still sound; after the damage the table
        // could not be relied on to lead there.
        page = std::get<int64_t>(*reader.ExecuteScalar(
            "SELECT rootpage FROM sqlite_master WHERE name = 'RecognitionMatch'"));
        pageSize = std::get<int64_t>(*reader.ExecuteScalar("PRAGMA page_size"));
    }
    // The database must let go of the file before its bytes are changed underneath it.
    SpottingDatabase::ResetForTest();
    {
        std::fstream file(File(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((page - 1) * pageSize);
        file.write("\x0d\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 12);
    }

    testing::internal::CaptureStderr();
    SpottingDatabase::Instance().LoadAll();
    testing::internal::GetCapturedStderr();

    const auto notices = Notices();
    // The number of notices is left open here; at least one is needed, or the check of the wording
    // below would pass without testing anything.
    ASSERT_FALSE(notices.empty());
    for (const auto& notice : notices) {
        for (const char* raw : {"malformed", "SQLite", "disk image", "SQL"})
            EXPECT_EQ(notice.message.find(raw), std::string::npos) << notice.message;
    }
}

TEST_F(SpottingDatabaseTest, AFileWithTablesOfAnotherKindIsKeptAsideAndAFreshOneUsed) {
    // Each row has a table with one of our names but without columns we need: the first has only
    // an id and a name, the second lacks just the link to its result. A matching table name is
    // therefore not enough to accept a file.
    const struct {
        const char* create;
        const char* insert;
    } others[] = {
        {R"(CREATE TABLE "Spotting" ("Id" INTEGER PRIMARY KEY, "Name" TEXT))",
         R"(INSERT INTO "Spotting" ("Name") VALUES ('theirs'))"},
        {R"(CREATE TABLE "RecognitionMatch" ("Id" INTEGER PRIMARY KEY, "BirdKey" TEXT, "Match" REAL,
             "AnswerInt" INTEGER, "AnswerDouble" REAL, "AnswerObject" TEXT))",  // no ResultId
         R"(INSERT INTO "RecognitionMatch" ("BirdKey") VALUES ('theirs'))"},
    };
    for (const auto& [create, insert] : others) {
        const std::string table = create;
        SpottingDatabase::ResetForTest();
        fs::remove(File());
        fs::path aside = File();
        aside += SpottingDatabase::kUnreadableSuffix;
        // A file left from the previous round would satisfy the check that one was set aside.
        fs::remove(aside);
        {
            SQLiteConnection other(File());
            other.Execute(create);
            other.Execute(insert);
        }
        // Measured after the other connection has closed, so that everything it wrote is counted.
        const auto before = fs::file_size(File());

        testing::internal::CaptureStderr();
        auto& database = SpottingDatabase::Instance();
        const auto items = database.LoadAll()->Items();
        auto spotting = SpottingOf("after");
        const bool saved = database.Save(*spotting);
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_TRUE(items.empty()) << table;
        EXPECT_TRUE(saved) << table;
        EXPECT_EQ(database.LoadAll()->Items().size(), 1u) << table;
        EXPECT_NE(log.find(SpottingDatabase::kOtherTablesText), std::string::npos) << table;
        ASSERT_TRUE(fs::exists(aside)) << table;
        EXPECT_EQ(fs::file_size(aside), before) << table;
        // The kept file must still hold its one table. A count above 1 would mean that our missing
        // tables had been added to it before it was set aside.
        SQLiteConnection kept(aside);
        EXPECT_EQ(std::get<int64_t>(*kept.ExecuteScalar("SELECT COUNT(*) FROM sqlite_master")), 1) << table;
    }
}

// Tables and columns the app does not use, and columns declared with other
// types, as another tool or an older version may leave them, are no reason
// to set the spottings aside.
TEST_F(SpottingDatabaseTest, TablesColumnsAndTypesWeDoNotUseAreLeftAsTheyAre) {
    // Each check is written to return exactly 1, either by counting a single row or by comparing a
    // count with 2. The last case rebuilds the spotting table under other declared types and
    // copies the rows with their ids, so that the results still find their spottings.
    const struct {
        const char* what;
        std::vector<std::string> changes;
        const char* check;  // still true of the file afterwards
    } cases[] = {
        {"another table",
         {R"(CREATE TABLE "Notes" ("Id" INTEGER PRIMARY KEY, "Text" TEXT))",
          R"(INSERT INTO "Notes" ("Text") VALUES ('theirs'))"},
         R"(SELECT COUNT(*) FROM "Notes" WHERE "Text" = 'theirs')"},
        {"a further column",
         {R"(ALTER TABLE "Spotting" ADD COLUMN "Mood" TEXT)", R"(UPDATE "Spotting" SET "Mood" = 'theirs')",
          R"(ALTER TABLE "RecognitionMatch" ADD COLUMN "Rank" INTEGER NOT NULL DEFAULT 0)"},
         R"(SELECT COUNT(*) = 2 FROM "Spotting" WHERE "Mood" = 'theirs')"},
        {"other declared types",
         {R"(ALTER TABLE "Spotting" RENAME TO "Old")",
          R"(CREATE TABLE "Spotting" ("Id" integer PRIMARY KEY AUTOINCREMENT, "ServerId" VARCHAR(40),
             "RecordingPath" TEXT, "BirdKey" CHAR(20), "Description", "Date" DATETIME, "ExtraFlagA" BOOLEAN,
             "ExtraFlagB" BOOLEAN, "Saved" BOOL, "Latitude" DOUBLE, "Longitude" FLOAT, "Uploaded" NUMERIC))",
          R"(INSERT INTO "Spotting" SELECT "Id", "ServerId", "RecordingPath", "BirdKey", "Description", "Date",
             "ExtraFlagA", "ExtraFlagB", "Saved", "Latitude", "Longitude", "Uploaded" FROM "Old")",
          R"(DROP TABLE "Old")"},
         R"(SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%"Latitude" DOUBLE%')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpottingDatabase::ResetForTest();
        platform::UserNotices::ResetForTest();
        fs::remove(File());
        SpottingDatabase::Instance().Save(*SpottingOf("one", ResultOf({"robin", "wren"})));
        SpottingDatabase::Instance().Save(*SpottingOf("two", ResultOf({"jay"})));
        SpottingDatabase::ResetForTest();
        {
            SQLiteConnection other(File());
            for (const auto& change : c.changes) other.Execute(change);
        }

        auto& database = SpottingDatabase::Instance();
        const auto items = database.LoadAll()->Items();
        ASSERT_EQ(items.size(), 2u);
        auto added = SpottingOf("three", ResultOf({"owl"}));
        const bool saved = database.Save(*added);
        // A loaded spotting is changed and saved as well, since an update must work beside the
        // extra columns just as an insert does.
        items[0]->SetDescription("one, changed");
        database.Save(*items[0]);

        EXPECT_EQ(KeysOf(*items[0]->Result()), (std::vector<std::string>{"robin", "wren"}));
        EXPECT_TRUE(saved);
        EXPECT_EQ(database.LoadAll()->Items().size(), 3u);
        // Unlike after a recovery, nothing was left out here, so the flag stays true.
        EXPECT_TRUE(database.LoadedEverything());
        fs::path aside = File();
        aside += SpottingDatabase::kUnreadableSuffix;
        EXPECT_FALSE(fs::exists(aside));
        EXPECT_TRUE(Notices().empty());
        // The check reads the file after the database has closed, so it judges what the app
        // finally left there.
        SpottingDatabase::ResetForTest();
        SQLiteConnection reader(File());
        EXPECT_EQ(std::get<int64_t>(*reader.ExecuteScalar(c.check)), 1);
        EXPECT_EQ(Rows("Spotting", R"(WHERE "Description" = 'one, changed')"), 1);
    }
}

TEST_F(SpottingDatabaseTest, AFileWithSomeOfOurTablesIsKeptAndCompleted) {
    {
        // Only the spotting table is created, through the same mapping that the database uses, so
        // its columns fit while the other two tables are absent.
        SQLiteConnection older(File());
        older.CreateTable<Spotting>();
        Spotting spotting("name", "kept", "robin", std::nullopt);
        older.Insert(spotting);
    }

    const auto items = SpottingDatabase::Instance().LoadAll()->Items();

    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Description(), "kept");
    // The count can only be read if the table exists, so 0 shows that it was added and is empty.
    EXPECT_EQ(Rows("RecognitionMatch"), 0);
    fs::path aside = File();
    aside += SpottingDatabase::kUnreadableSuffix;
    EXPECT_FALSE(fs::exists(aside));
}

TEST_F(SpottingDatabaseTest, WithoutADatabaseEverythingGoesOnQuietly) {
    fs::create_directories(File());  // a folder where the file should be

    testing::internal::CaptureStderr();
    // Each of these calls has to return without throwing: loading gives an empty list, and saving
    // leaves the spotting with the id 0, as if it had never been stored.
    auto& database = SpottingDatabase::Instance();
    const auto list = database.LoadAll();
    auto spotting = SpottingOf("nowhere", ResultOf({"robin"}));
    database.Save(*spotting);
    database.Delete(*spotting);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(database.Connection(), nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Items().empty());
    EXPECT_EQ(spotting->Id(), 0);
    EXPECT_NE(log.find(SpottingDatabase::kLoadFailedText), std::string::npos);
    // The folder is neither renamed nor replaced, unlike a file that cannot be read as a database.
    EXPECT_TRUE(fs::is_directory(File()));
}

}  // namespace
}  // namespace core

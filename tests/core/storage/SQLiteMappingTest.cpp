/*
 * Runs the record mapping against a real SQLite file, from table creation through insert, query,
 * update and delete to transactions. The Note record and its RecordMapping specialization tell the
 * connection which columns exist and how to read and write them. The fixture gives each test a
 * fresh database that already has the Note table, so a test starts with no rows. Expectations go
 * through the typed queries, or through raw SQL where the stored form itself matters.
 */
#include "core/storage/SQLiteConnection.h"
#include "core/storage/SQLiteError.h"
#include "core/storage/SQLiteExtensions.h"
#include "core/storage/SQLiteTransaction.h"
#include "core/support/OffsetDateTime.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using core::OffsetDateTime;
using core::SQLiteConnection;
using core::SQLiteExtensions;

// A record with one member of every kind the mapping stores.
struct Note {
    // Stays 0 until Insert writes the assigned key back. Keys start at 1, so 0 matches no inserted
    // row.
    int32_t id = 0;
    std::optional<std::string> title;
    std::string body;
    bool done = false;
    double weight = 0.0;
    float score = 0.0F;
    OffsetDateTime when;
    int32_t parentId = 0;
};

}  // namespace

// The unnamed namespace is closed before this and opened again after it, because a specialization
// of a template from core has to be declared in core or in a namespace around it. It also has to
// come before the first use of the mapping for Note.
template <>
struct core::RecordMapping<Note> {
    static const TableMapping<Note>& Get() {
        // Built once, on the first call, and shared from then on. The order of the Key and Member
        // calls is the column order that the table_info test expects, so moving a line here
        // changes that test's result. Each getter and setter pair is a template argument, which
        // works because the lambdas capture nothing.
        static const TableMapping<Note> mapping =
            TableMapping<Note>("Note")
                .Key<[](const Note& n) { return n.id; }, [](Note& n, int32_t v) { n.id = v; }>("Id")
                .Member<[](const Note& n) { return n.title; },
                        [](Note& n, std::optional<std::string> v) { n.title = std::move(v); }>("Title")
                .Member<[](const Note& n) { return n.body; }, [](Note& n, std::string v) { n.body = std::move(v); }>(
                    "Body")
                .Member<[](const Note& n) { return n.done; }, [](Note& n, bool v) { n.done = v; }>("Done")
                .Member<[](const Note& n) { return n.weight; }, [](Note& n, double v) { n.weight = v; }>("Weight")
                .Member<[](const Note& n) { return n.score; }, [](Note& n, float v) { n.score = v; }>("Score")
                .Member<[](const Note& n) { return n.when; }, [](Note& n, OffsetDateTime v) { n.when = v; }>("When")
                .Member<[](const Note& n) { return n.parentId; }, [](Note& n, int32_t v) { n.parentId = v; }>(
                    "ParentId");
        return mapping;
    }
};

namespace {

// Owns one temporary folder with one database in it for each test, so tests can drop or replace
// tables without disturbing each other.
class SQLiteMappingTest : public ::testing::Test {
protected:
    SQLiteMappingTest() {
        // The process id keeps parallel runs apart, and the counter keeps the tests of one process
        // apart.
        static int counter = 0;
        folder_ = fs::temp_directory_path() /
                  ("sivarond-sqlite-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids come round again, so a folder left by a run that died could carry the same
        // name. Its old rows would upset the key and count checks.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The folder has to exist by now, since SQLite creates a missing file but not a missing
        // folder.
        db_.emplace(folder_ / "notes.db");
        db_->CreateTable<Note>();
    }
    ~SQLiteMappingTest() override {
        // The connection is closed before its file is deleted. This is why db_ is an optional: a
        // plain member would stay open until after the destructor body.
        db_.reset();
        // The overload with an error code does not throw for a failed removal. An exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Leaves the id at 0 and the title absent, so a test sets only the members it is about.
    static Note MakeNote(std::string body, int32_t parentId = 0) {
        Note note;
        note.body = std::move(body);
        note.parentId = parentId;
        return note;
    }

    // Keeps the order of the rows, so comparing the result checks the query's order as well as its
    // content.
    std::vector<std::string> Bodies(const std::vector<std::shared_ptr<Note>>& notes) {
        std::vector<std::string> bodies;
        for (const auto& note : notes) bodies.push_back(note->body);
        return bodies;
    }

    // COUNT(*) yields one integer row even for an empty table, so the result can be dereferenced
    // without a check.
    int64_t Count() { return std::get<int64_t>(*db_->ExecuteScalar("SELECT COUNT(*) FROM \"Note\"")); }

    fs::path folder_;
    std::optional<SQLiteConnection> db_;
};

TEST_F(SQLiteMappingTest, TableIsNamedAfterTheRecordWithAColumnPerMember) {
    EXPECT_TRUE(SQLiteExtensions::TableExists<Note>(*db_));
    std::vector<std::string> columns;
    // Column 1 of a table_info row is the column's name; column 0 is its position.
    auto info = db_->Prepare("PRAGMA table_info(\"Note\")");
    while (info.Step()) columns.push_back(std::get<std::string>(info.Column(1)));
    EXPECT_EQ(columns, (std::vector<std::string>{"Id", "Title", "Body", "Done", "Weight", "Score", "When", "ParentId"}));

    db_->Execute("DROP TABLE \"Note\"");
    EXPECT_FALSE(SQLiteExtensions::TableExists<Note>(*db_));
}

TEST_F(SQLiteMappingTest, CreatingAnExistingTableKeepsItsRows) {
    Note note = MakeNote("kept");
    db_->Insert(note);
    // The fixture has already created the table, so this is a second call. It must neither fail
    // nor clear the row.
    db_->CreateTable<Note>();
    EXPECT_EQ(Count(), 1);
}

TEST_F(SQLiteMappingTest, InsertAssignsKeysFromOneAndWritesThemBack) {
    std::vector<Note> notes = {MakeNote("a"), MakeNote("b"), MakeNote("c")};
    // The loop takes references because Insert changes the record it is given. With copies the ids
    // checked below would stay 0.
    for (auto& note : notes) db_->Insert(note);
    EXPECT_EQ(notes[0].id, 1);
    EXPECT_EQ(notes[1].id, 2);
    EXPECT_EQ(notes[2].id, 3);
}

TEST_F(SQLiteMappingTest, EveryMemberComesBackAsItWasStored) {
    const auto moment = OffsetDateTime::FromInstant(sys_days{2023y / May / 17} + 6h + 5min + 4s + 321us);
    // The first two cases tell an absent title from an empty one, which must come back as
    // different values. The last body is given its length, 3 + 1 + 6 = 10, because a string built
    // from the bare literal would end at the nul.
    struct Case {
        std::optional<std::string> title;
        std::string body;
    };
    // Values travel as parameters, so SQL-looking text is just text.
    const std::vector<Case> cases = {
        {std::nullopt, ""},
        {std::string(), "plain"},
        {"it's \"quoted\"", "'); DROP TABLE \"Note\"; --"},
        {"Amsel ü ß é 鳥", std::string("nul\0inside", 10)},
    };
    for (const auto& c : cases) {
        Note note = MakeNote(c.body, 7);
        note.title = c.title;
        note.done = true;
        note.weight = -48.123456789012;
        note.score = 0.87F;
        note.when = moment;
        db_->Insert(note);
        // Rows of earlier cases stay in the table, so each record is fetched by the key that
        // Insert has just written back.
        const auto back = db_->QueryWhere<Note>("Id", int64_t{note.id});
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0]->title, c.title);
        EXPECT_EQ(back[0]->body, c.body);
        EXPECT_TRUE(back[0]->done);
        // Exact comparison is right here. SQLite keeps a REAL as a double, and a float widened to
        // double and narrowed again is the same float.
        EXPECT_EQ(back[0]->weight, -48.123456789012);
        EXPECT_EQ(back[0]->score, 0.87F);
        // Only the moment is compared, because the column holds UTC ticks and has no room for an
        // offset.
        EXPECT_EQ(back[0]->when.ToInstant(), moment.ToInstant());
        EXPECT_EQ(back[0]->parentId, 7);
    }
    // One of the bodies contains a DROP TABLE statement. Had it been run as SQL, the table would
    // be gone.
    EXPECT_TRUE(SQLiteExtensions::TableExists<Note>(*db_));
}

TEST_F(SQLiteMappingTest, DatesAreStoredAsUtcTicksFromYearOne) {
    Note note = MakeNote("epoch");
    note.when = OffsetDateTime::FromInstant(OffsetDateTime::Instant{});
    db_->Insert(note);
    // A tick is 100 nanoseconds. From the start of year 1 to 1970 there are 719162 days, times
    // 86400 seconds, times 10000000 ticks, which gives this number.
    EXPECT_EQ(std::get<int64_t>(*db_->ExecuteScalar("SELECT \"When\" FROM \"Note\"")), 621355968000000000);

    // A date written elsewhere with an offset stands for the same moment.
    const OffsetDateTime east(core::LocalDateTime(sys_days{2024y / March / 1}.time_since_epoch() + 14h), hours(2));
    // 14:00 at two hours east of UTC is 12:00 UTC, so both sides give the same ticks.
    EXPECT_EQ(east.UtcTicks(), OffsetDateTime::FromInstant(sys_days{2024y / March / 1} + 12h).UtcTicks());
    EXPECT_EQ(OffsetDateTime::FromUtcTicks(east.UtcTicks()).ToInstant(), east.ToInstant());
}

TEST_F(SQLiteMappingTest, UpdateRewritesOnlyTheKeyedRow) {
    Note first = MakeNote("first"), second = MakeNote("second");
    db_->Insert(first);
    db_->Insert(second);
    first.body = "changed";
    first.title = "now titled";
    EXPECT_EQ(db_->Update(first), 1);
    // The second row must keep its body, which shows that the update is limited by the key.
    EXPECT_EQ(Bodies(db_->QueryAll<Note>()), (std::vector<std::string>{"changed", "second"}));
    EXPECT_EQ(db_->QueryAll<Note>()[0]->title, "now titled");

    Note stranger = MakeNote("never stored");
    // A key that no row has makes Update report 0 changed rows. The count afterwards shows that it
    // did not insert the record instead.
    stranger.id = 99;
    EXPECT_EQ(db_->Update(stranger), 0);
    EXPECT_EQ(Count(), 2);
}

TEST_F(SQLiteMappingTest, DeleteRemovesExactlyTheKeyedRowAndKeysAreNotReused) {
    std::vector<Note> notes = {MakeNote("a"), MakeNote("b"), MakeNote("c")};
    for (auto& note : notes) db_->Insert(note);
    // 0 is the id of a record that was never inserted, so deleting by it must touch nothing.
    EXPECT_EQ(db_->Delete<Note>(0), 0);
    EXPECT_EQ(db_->Delete<Note>(3), 1);
    EXPECT_EQ(db_->Delete<Note>(3), 0);
    EXPECT_EQ(Bodies(db_->QueryAll<Note>()), (std::vector<std::string>{"a", "b"}));

    Note next = MakeNote("d");
    db_->Insert(next);
    // Row 3 was the highest and is gone. SQLite's plain choice, the largest key present plus one,
    // would hand out 3 again; 4 shows that a deleted key stays used up.
    EXPECT_EQ(next.id, 4);
}

TEST_F(SQLiteMappingTest, QueryWhereGivesTheMatchingRowsInTableOrder) {
    // The parents alternate, so the rows for parent 1 are not neighbours and the expected x1, x2,
    // x3 shows filtering, not a range.
    for (const auto& [body, parent] : std::vector<std::pair<std::string, int32_t>>{
             {"x1", 1}, {"y1", 2}, {"x2", 1}, {"y2", 2}, {"x3", 1}}) {
        Note note = MakeNote(body, parent);
        db_->Insert(note);
    }
    EXPECT_EQ(Bodies(db_->QueryWhere<Note>("ParentId", int64_t{1})), (std::vector<std::string>{"x1", "x2", "x3"}));
    EXPECT_TRUE(db_->QueryWhere<Note>("ParentId", int64_t{3}).empty());
    EXPECT_EQ(Bodies(db_->QueryWhere<Note>("Body", std::string("y2"))), (std::vector<std::string>{"y2"}));
    // A column the mapping does not know is refused with invalid_argument, a different type from
    // the SQLiteError that the database's own failures raise.
    EXPECT_THROW(db_->QueryWhere<Note>("Nothing", int64_t{1}), std::invalid_argument);
}

TEST_F(SQLiteMappingTest, TransactionKeepsAllOrNothing) {
    {
        // The inner scope ends this transaction before the next one begins on the same connection.
        core::SQLiteTransaction transaction(*db_);
        Note note = MakeNote("committed");
        db_->Insert(note);
        transaction.Commit();
    }
    // The insert into a missing table throws, so Commit is skipped and the transaction object
    // undoes the first insert as the stack unwinds. The empty catch hides nothing: had no error
    // been raised, "rolled back" would be committed and the last check would fail.
    try {
        core::SQLiteTransaction transaction(*db_);
        Note note = MakeNote("rolled back");
        db_->Insert(note);
        db_->Execute("INSERT INTO \"Missing\" VALUES (1)");
        transaction.Commit();
    } catch (const core::SQLiteError&) {
    }
    EXPECT_EQ(Bodies(db_->QueryAll<Note>()), (std::vector<std::string>{"committed"}));
}

TEST_F(SQLiteMappingTest, ADoubleQuotedNameOfAMissingColumnIsAnErrorNotAText) {
    Note note = MakeNote("body");
    db_->Insert(note);
    // With SQLite's old leniency this gave the text "Missing" for every row.
    EXPECT_THROW(db_->ExecuteScalar("SELECT \"Missing\" FROM \"Note\""), core::SQLiteError);
    // SQLite switches this leniency separately for queries and for schema statements, so one
    // statement of each kind is tried.
    EXPECT_THROW(db_->Execute("CREATE INDEX \"ByMissing\" ON \"Note\" (\"Missing\")"), core::SQLiteError);
}

TEST_F(SQLiteMappingTest, ATableIsUsableWhenItHoldsTheMappingsColumnsWhateverElseItHas) {
    // To be usable a table needs each mapped column, with Id alone as INTEGER PRIMARY KEY, and any
    // further column must accept being left out of an insert. Declared types of the other columns
    // do not matter. INT PRIMARY KEY fails because only the exact type INTEGER makes the column
    // stand for SQLite's row id, which is where assigned keys come from.
    const struct {
        const char* table;
        bool usable;
    } cases[] = {
        {nullptr, true},  // as CreateTable makes it
        {R"(CREATE TABLE "Note" ("Id" INTEGER PRIMARY KEY, "Title" TEXT, "Body" TEXT, "Done" integer,
             "Weight" REAL, "Score" REAL, "When" INTEGER, "ParentId" INTEGER))", true},
        {R"(CREATE TABLE "Note" ("Id" INTEGER PRIMARY KEY, "Title" TEXT, "Body" TEXT, "Done" INTEGER,
             "Weight" REAL, "Score" REAL, "When" INTEGER, "ParentId" INTEGER, "More" TEXT))", true},  // one more
        {R"(CREATE TABLE "Note" ("Id" INTEGER PRIMARY KEY, "Title" VARCHAR(80), "Body", "Done" BOOLEAN,
             "Weight" DOUBLE, "Score" NUMERIC, "When" DATETIME, "ParentId" INT))", true},  // other types
        {R"(CREATE TABLE "Note" ("Id" INTEGER PRIMARY KEY, "Title" TEXT, "Body" TEXT, "Done" INTEGER,
             "Weight" REAL, "Score" REAL, "When" INTEGER, "ParentId" INTEGER, "More" TEXT NOT NULL DEFAULT ''))",
         true},
        {R"(CREATE TABLE "Note" ("Id", "Name"))", false},
        {R"(CREATE TABLE "Note" ("Id" INTEGER PRIMARY KEY, "Title" TEXT, "Body" TEXT, "Done" INTEGER,
             "Weight" REAL, "Score" REAL, "When" INTEGER))", false},  // one missing
        {R"(CREATE TABLE "Note" ("Id" INTEGER PRIMARY KEY, "Title" TEXT, "Body" TEXT, "Done" INTEGER,
             "Weight" REAL, "Score" REAL, "When" INTEGER, "ParentId" INTEGER, "More" TEXT NOT NULL))",
         false},  // every insert refused
        {R"(CREATE TABLE "Note" ("Id" INTEGER, "Title" TEXT PRIMARY KEY, "Body" TEXT, "Done" INTEGER,
             "Weight" REAL, "Score" REAL, "When" INTEGER, "ParentId" INTEGER))", false},  // another key
        {R"(CREATE TABLE "Note" ("Id" INT PRIMARY KEY, "Title" TEXT, "Body" TEXT, "Done" INTEGER,
             "Weight" REAL, "Score" REAL, "When" INTEGER, "ParentId" INTEGER))", false},  // not the row id
        {R"(CREATE TABLE "Note" ("Id" INTEGER, "Title" TEXT, "Body" TEXT, "Done" INTEGER,
             "Weight" REAL, "Score" REAL, "When" INTEGER, "ParentId" INTEGER, PRIMARY KEY ("Id", "Title")))",
         false},
    };
    for (const auto& c : cases) {
        // The null entry has to stay first, because it tests the table the fixture made. Each
        // later entry drops its predecessor's table and creates its own.
        if (c.table) {
            db_->Execute("DROP TABLE \"Note\"");
            db_->Execute(c.table);
        }
        EXPECT_EQ(SQLiteExtensions::TableUsable<Note>(*db_), c.usable) << (c.table ? c.table : "made by CreateTable");
        // The rejected tables are not tried with an insert, as some would refuse it.
        if (!c.usable) continue;
        // And it takes and gives back a record.
        Note note = MakeNote("usable");
        db_->Insert(note);
        EXPECT_EQ(Bodies(db_->QueryAll<Note>()), std::vector<std::string>{"usable"}) << c.table;
        db_->Execute("DELETE FROM \"Note\"");
    }
    db_->Execute("CREATE TABLE \"Other\" (\"A\")");
    // Note is here the last rejected table of the loop. Its shape does not matter for listing
    // names.
    EXPECT_EQ(SQLiteExtensions::TableNames(*db_), (std::vector<std::string>{"Note", "Other"}));
}

TEST(SQLiteConnectionTest, OpeningWhereNoFileCanBeMadeThrows) {
    // SQLite does not create the missing folder, so opening fails, and the constructor reports
    // that by throwing instead of leaving a connection that cannot be used.
    EXPECT_THROW(SQLiteConnection(fs::path("/nonexistent-folder-of-sivarond/db.sqlite")), core::SQLiteError);
}

}  // namespace

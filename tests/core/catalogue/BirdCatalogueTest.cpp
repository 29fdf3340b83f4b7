/*
 * Tests the bird catalogue from the JSON file on disk up to lookups, name lists and colour
 * filters. BirdDatabase is one process-wide instance built on first use, so a test that reads a
 * file has to choose the resources folder and reset the database before it calls Instance.
 * CatalogueFolder does both and undoes them at the end of its scope. The collection tests skip the
 * file and build their birds with Make. Catalogue order matters throughout: lookups take the first
 * match and filters keep the order of the records.
 */
#include "core/catalogue/Bird.h"
#include "core/catalogue/BirdCollection.h"
#include "core/catalogue/BirdColours.h"
#include "core/catalogue/BirdDatabase.h"
#include "core/catalogue/DisplayText.h"
#include "platform/Files.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using core::Bird;
using core::BirdCollection;
using core::BirdDatabase;
using core::BirdPtr;
using nlohmann::json;

namespace {

// A resources folder of its own whose catalogue the test writes; the shipped
// one is back in place afterwards.
class CatalogueFolder {
public:
    // The reset drops a database built from another folder, so the next Instance call reads this
    // one. No catalogue is written yet, which lets a test leave the file missing. The random
    // suffix keeps test processes that run side by side out of each other's folder.
    CatalogueFolder() {
        path_ = fs::temp_directory_path() / ("sivarond-catalogue-" + std::to_string(std::random_device{}()));
        fs::create_directories(path_);
        platform::Files::OverrideResourcesFolder(path_);
        BirdDatabase::ResetForTest();
    }
    // Without the second reset a later test would still find the birds of this folder. Nothing
    // obtained from the database may be used after this point. A failed removal is ignored instead
    // of being thrown out of a destructor.
    ~CatalogueFolder() {
        platform::Files::OverrideResourcesFolder({});
        BirdDatabase::ResetForTest();
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path File() const { return path_ / std::string(BirdDatabase::kCatalogueFile); }
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the caller goes on. Truncating lets a test replace an earlier catalogue.
    void Write(const std::string& text) const { std::ofstream(File(), std::ios::binary | std::ios::trunc) << text; }

private:
    fs::path path_;
};

// Colours left out stay absent, which is not the same as an empty list; the fixture below holds
// birds of both kinds.
BirdPtr Make(std::optional<std::string> key, std::optional<std::string> name,
             std::optional<std::vector<std::string>> colours = std::nullopt) {
    auto bird = std::make_shared<Bird>(std::move(key), std::move(name), std::nullopt, std::nullopt);
    bird->SetColours(std::move(colours));
    return bird;
}

// A bird without a key still takes a place in the result, so a comparison also notices a bird too
// many.
std::vector<std::string> Keys(const core::BirdList& birds) {
    std::vector<std::string> keys;
    for (const auto& bird : birds) keys.push_back(bird->Key().value_or("<none>"));
    return keys;
}

// Reads width and height from the start of a PNG: 8 signature bytes with "PNG" at offsets 1 to 3,
// then 4 bytes each of chunk length and chunk type, which puts the width at 16 and the height at
// 20. Both are big-endian, so the bytes 00 00 01 84 give 256 + 132 = 388. A missing, short or
// different file gives {0, 0}, which matches no expected size.
std::pair<std::uint32_t, std::uint32_t> PngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (!in || std::string(reinterpret_cast<char*>(header) + 1, 3) != "PNG") return {0, 0};
    const auto be = [&](int at) {
        // The bytes are widened to unsigned before the shift, because a byte of 128 or more moved
        // up 24 places would reach the sign bit of an int.
        return std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 |
               std::uint32_t(header[at + 2]) << 8 | header[at + 3];
    };
    return {be(16), be(20)};
}

// A file with fewer than four bytes gives an empty text, which equals no expected signature.
std::string Magic(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic(4, '\0');
    in.read(magic.data(), 4);
    return in ? magic : std::string();
}

TEST(BirdCatalogueTest, ShippedCatalogueIsCompleteAndConsistent) {
    // Clears any folder override and any database built earlier in the process, so the shipped
    // files are what gets read.
    platform::Files::OverrideResourcesFolder({});
    BirdDatabase::ResetForTest();
    // The list belongs to the database instance, so no reset may happen while this reference is in
    // use.
    const auto& birds = BirdDatabase::Instance().Collection.Birds();
    ASSERT_GE(birds.size(), 40u);

    const std::set<std::string> allowed(core::BirdColours::kAll.begin(), core::BirdColours::kAll.end());
    std::set<std::string> keys, names, used;
    for (const auto& bird : birds) {
        SCOPED_TRACE(bird->Key().value_or("<no key>"));
        // The optionals are dereferenced from here on, so an absent one has to end the test first.
        ASSERT_TRUE(bird->Key() && bird->Name() && bird->Description());
        EXPECT_TRUE(keys.insert(*bird->Key()).second) << "duplicate key";
        EXPECT_TRUE(names.insert(*bird->Name()).second) << "duplicate name";
        // FindByName compares the stored text exactly, so a shipped name with stray white space
        // could not be found by the form shown to the user.
        EXPECT_EQ(core::DisplayText::Of(*bird->Name()), *bird->Name());
        EXPECT_TRUE(bird->ScientificName().is_string());
        ASSERT_TRUE(bird->Colours() && !bird->Colours()->empty());
        for (const auto& colour : *bird->Colours()) {
            EXPECT_TRUE(allowed.count(colour)) << colour;
            used.insert(colour);
        }
        ASSERT_TRUE(bird->Sounds() && !bird->Sounds()->empty() && bird->Sounds()->front().FileName);
        ASSERT_TRUE(bird->Images() && !bird->Images()->empty() && bird->Images()->front().FileName);
        const fs::path sound = platform::Files::Resource(*bird->Sounds()->front().FileName);
        const fs::path picture = platform::Files::Resource(*bird->Images()->front().FileName);
        // The content is checked and not just the name: an Ogg stream begins with "OggS".
        EXPECT_EQ(Magic(sound), "OggS") << sound;
        EXPECT_EQ(PngSize(picture), (std::pair<std::uint32_t, std::uint32_t>{388, 320})) << picture;
    }
    // A colour outside the allowed set has already failed above, so a difference here means an
    // allowed colour that no bird has.
    EXPECT_EQ(used, allowed) << "every colour button finds some bird";
    for (const auto colour : core::BirdColours::kAll) {
        EXPECT_LT(BirdDatabase::Instance().Collection.FilterByColors({std::string(colour)})->size(), birds.size())
            << colour << " alone should narrow the list";
    }
}

TEST(BirdCatalogueTest, ReadsRecordsMemberByMemberInCatalogueOrder) {
    CatalogueFolder folder;
    // The first record fills the members checked below and adds "Unknown", which must be ignored.
    // Its second picture leaves the optional texts out. The other two records show that a null
    // name reads the same as a missing one.
    folder.Write(R"({"Version": 3, "Birds": [
        {"Key": "wren", "Name": "Wren", "ExtraText": "x", "Description": "Small.", "ScientificName": "T. t.",
         "Length": 10, "Migrant": true, "Habitats": ["woods"], "Crested": true, "Weight": 9, "Family": "F",
         "Order": "O", "Drawing": {"Size": 0.7}, "Colours": ["brown"], "Song": {"Pitch": 5000},
         "OtherNames": ["Jenny"], "Status": "common", "Links": [], "Notes": {"a": 1}, "Unknown": 5,
         "Sounds": [{"FileName": "w.ogg", "Detail": "song"}],
         "Images": [{"FileName": "w.png", "Detail": "d", "ExtraDetail": "e"}, {"FileName": "w2.png"}]},
        {"Name": null},
        {}
    ]})");
    const auto& birds = BirdDatabase::Instance().Collection.Birds();
    ASSERT_EQ(birds.size(), 3u);

    const Bird& wren = *birds[0];
    EXPECT_EQ(wren.Key(), "wren");
    EXPECT_EQ(wren.Name(), "Wren");
    EXPECT_EQ(wren.ExtraText(), "x");
    EXPECT_EQ(wren.Description(), "Small.");
    EXPECT_EQ(wren.ScientificName(), "T. t.");
    EXPECT_EQ(wren.Length(), 10);
    EXPECT_TRUE(wren.Migrant());
    // Members such as Habitats, Drawing and Notes are kept as JSON values, so they are compared
    // with JSON and not with typed fields.
    EXPECT_EQ(wren.Habitats(), json::array({"woods"}));
    EXPECT_TRUE(wren.Crested());
    EXPECT_EQ(wren.Weight(), 9);
    EXPECT_EQ(wren.Family(), "F");
    EXPECT_EQ(wren.Order(), "O");
    EXPECT_EQ(wren.Drawing(), json({{"Size", 0.7}}));
    EXPECT_EQ(wren.Colours(), std::vector<std::string>{"brown"});
    EXPECT_EQ(wren.Song(), json({{"Pitch", 5000}}));
    EXPECT_EQ(wren.OtherNames(), json::array({"Jenny"}));
    EXPECT_EQ(wren.Status(), "common");
    EXPECT_EQ(wren.Links(), json::array());
    EXPECT_EQ(wren.Notes(), json({{"a", 1}}));
    EXPECT_EQ(wren.Sounds(), (std::vector<core::BirdFileItem>{{"w.ogg", "song"}}));
    EXPECT_EQ(wren.Images(), (std::vector<core::BirdTextItem>{{"w.png", "d", "e"}, {"w2.png", std::nullopt, std::nullopt}}));

    // Absent texts and lists stay absent, while numbers fall back to 0, flags to false and JSON
    // members to null.
    for (const BirdPtr& bare : {birds[1], birds[2]}) {
        EXPECT_FALSE(bare->Key() || bare->Name() || bare->ExtraText() || bare->Description());
        EXPECT_FALSE(bare->Colours() || bare->Sounds() || bare->Images()) << "absent, not empty";
        EXPECT_EQ(bare->Length(), 0);
        EXPECT_EQ(bare->Weight(), 0);
        EXPECT_FALSE(bare->Migrant() || bare->Crested());
        EXPECT_TRUE(bare->ScientificName().is_null() && bare->Notes().is_null());
    }
}

TEST(BirdCatalogueTest, UnreadableOrEmptyCatalogueGivesAnEmptyCatalogue) {
    // These cases still produce a usable, empty database, unlike the malformed ones in the next
    // test, which throw. A folder in the file's place cannot be read as a file even by root, for
    // whom removed permissions would make no difference.
    const std::vector<std::pair<const char*, std::function<void(const CatalogueFolder&)>>> cases = {
        {"missing file", [](const CatalogueFolder&) {}},
        {"unreadable (a folder)", [](const CatalogueFolder& f) { fs::create_directories(f.File()); }},
        {"empty bird list", [](const CatalogueFolder& f) { f.Write(R"({"Birds": []})"); }},
    };
    for (const auto& [name, prepare] : cases) {
        SCOPED_TRACE(name);
        CatalogueFolder folder;
        prepare(folder);
        const BirdDatabase& database = BirdDatabase::Instance();
        EXPECT_TRUE(database.Collection.Birds().empty());
        EXPECT_EQ(database.GetBird("robin"), nullptr);
        EXPECT_EQ(database.GetBird(std::nullopt), nullptr);
        EXPECT_EQ(database.GetBirdByName("Robin"), nullptr);
        EXPECT_TRUE(database.Collection.GetNames().empty());
        // The fixed last entry is added even when there are no birds, so this list has one element
        // where GetNames has none.
        EXPECT_EQ(database.Collection.GetNameList(),
                  std::vector<std::optional<std::string>>{std::string(BirdCollection::kOtherBirdEntry)});
        EXPECT_TRUE(database.Collection.FilterByColors({"red"})->empty());
    }
}

TEST(BirdCatalogueTest, MalformedCatalogueFailsTheFirstUseAndALaterUseRetries) {
    // The cases run from broken JSON through a wrong outer shape to a single member of the wrong
    // type; one bad member is enough to reject the whole catalogue.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"not JSON", "{\"Birds\": ["},
        {"empty file", ""},
        {"top level is a list", "[]"},
        {"no bird list", R"({"Other": []})"},
        {"bird list is not a list", R"({"Birds": 5})"},
        {"record is not an object", R"({"Birds": [7]})"},
        {"key is a number", R"({"Birds": [{"Key": 5}]})"},
        {"colours is a text", R"({"Birds": [{"Colours": "red"}]})"},
        {"flag is a text", R"({"Birds": [{"Migrant": "yes"}]})"},
        {"picture entry is a text", R"({"Birds": [{"Images": ["a.png"]}]})"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        CatalogueFolder folder;
        folder.Write(text);
        // The failed build must leave no instance behind. There is no reset between the two calls,
        // so the second one succeeds only if it reads the file again.
        EXPECT_ANY_THROW(BirdDatabase::Instance());
        folder.Write(R"({"Birds": [{"Key": "wren"}]})");
        EXPECT_NE(BirdDatabase::Instance().GetBird("wren"), nullptr);
    }
}

TEST(BirdCatalogueTest, ConcurrentFirstUsesBuildTheCatalogueOnce) {
    CatalogueFolder folder;
    json birds = json::array();
    for (int i = 0; i < 200; ++i) birds.push_back({{"Key", "bird" + std::to_string(i)}});
    folder.Write(json{{"Birds", birds}}.dump());

    constexpr int kThreads = 8;
    // Sized in advance so that each thread writes only its own element, which needs no lock.
    std::vector<const BirdDatabase*> seen(kThreads);
    std::atomic<int> ready{0};
    // Capturing starts before the first thread and ends after the last join, so trace lines from
    // any of the threads are counted.
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop goes on changing it. The rest is captured
        // by reference, which holds because the threads are joined while those variables still
        // exist.
        threads.emplace_back([&, t] {
            // Each thread counts itself in and then waits until all 8 have arrived, so the first
            // uses fall close together instead of one after another.
            ++ready;
            while (ready < kThreads) std::this_thread::yield();
            seen[t] = &BirdDatabase::Instance();
        });
    }
    for (auto& thread : threads) thread.join();
    const std::string log = testing::internal::GetCapturedStderr();

    for (const auto* database : seen) EXPECT_EQ(database, seen[0]);
    EXPECT_EQ(seen[0]->Collection.Birds().size(), 200u);
    // The search resumes one character after the last match, so each trace is counted once; a
    // second build would bring the count to 400.
    std::size_t traces = 0;
    for (auto at = log.find(BirdDatabase::kRecordTrace); at != std::string::npos;
         at = log.find(BirdDatabase::kRecordTrace, at + 1))
        ++traces;
    EXPECT_EQ(traces, 200u) << "one trace line per record, so one build";
}

class BirdCollectionTest : public testing::Test {
protected:
    void SetUp() override {
        // The tests below refer to these birds by position, so a bird added in the middle shifts
        // their indexes. The key "robin" occurs at 0 and 2, the bird at 3 has neither key nor name
        // and an empty colour list, and one colour and one name carry white space. "Black" and
        // "black" differ only in case.
        collection.SetBirds({Make("robin", "Robin", std::vector<std::string>{"brown", " red\n"}),
                             Make("wren", "Wren", std::vector<std::string>{"brown"}),
                             Make("robin", "Robin"),
                             Make(std::nullopt, std::nullopt, std::vector<std::string>{}),
                             Make("Blackbird", "Blackbird", std::vector<std::string>{"Black", "yellow"}),
                             Make("jay", " Jay ", std::vector<std::string>{"white", "black"})});
    }
    BirdCollection collection;
};

TEST_F(BirdCollectionTest, FindByKeyIsExactAndTakesTheFirstInCatalogueOrder) {
    // An index of -1 means no match. An absent key is itself a value to look for and finds the
    // bird without one at 3, while an empty key finds nothing.
    const std::vector<std::pair<std::optional<std::string>, int>> cases = {
        {"robin", 0}, {"wren", 1}, {"Blackbird", 4}, {std::nullopt, 3},
        {"Robin", -1}, {"blackbird", -1}, {" wren", -1}, {"", -1}, {"owl", -1},
    };
    for (const auto& [key, index] : cases) {
        SCOPED_TRACE(key.value_or("<absent>"));
        const BirdPtr expected = index < 0 ? nullptr : collection.Birds()[index];
        EXPECT_EQ(collection.FindByKey(key), expected);
    }
}

// Differs from FindByKey for an absent argument: the bird at 3 has no name, yet asking for an
// absent name gives no bird.
TEST_F(BirdCollectionTest, FindByNameMatchesTheStoredNameAndIgnoresAnAbsentOne) {
    const std::vector<std::pair<std::optional<std::string>, int>> cases = {
        {"Robin", 0}, {" Jay ", 5}, {"Jay", -1}, {"robin", -1}, {std::nullopt, -1}, {"", -1},
    };
    for (const auto& [name, index] : cases) {
        SCOPED_TRACE(name.value_or("<absent>"));
        const BirdPtr expected = index < 0 ? nullptr : collection.Birds()[index];
        EXPECT_EQ(collection.FindByName(name), expected);
    }
}

TEST_F(BirdCollectionTest, GetNamesKeepsOrderDuplicatesAndAbsentNames) {
    using Names = std::vector<std::optional<std::string>>;
    EXPECT_EQ(collection.GetNames(), (Names{"Robin", "Wren", "Robin", std::nullopt, "Blackbird", " Jay "}));
    auto names = collection.GetNames();
    names.clear();
    EXPECT_EQ(collection.GetNames().size(), 6u) << "a new list each time";
}

TEST(BirdNameListTest, SortsForTheUserLocaleAndEndsWithTheFixedEntry) {
    // The default locale belongs to the whole process. It is saved here and put back before the
    // checks, so a failing check cannot leave it changed for other tests. GetNameList has to run
    // in between.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    BirdCollection collection;
    collection.SetBirds({Make("1", "Wren"), Make("2", "blackcap"), Make("3", "Éider"), Make("4", std::nullopt),
                         Make("5", "Avocet"), Make("6", "blackcap")});
    // In this locale case and accents do not decide the main order, so "Éider" falls between
    // "blackcap" and "Wren". The absent name sorts first, equal names are both kept, and the fixed
    // entry comes last whatever its text.
    const auto names = collection.GetNameList();
    QLocale::setDefault(saved);

    using Names = std::vector<std::optional<std::string>>;
    // Code-unit order would put "Wren" before "blackcap" and "Éider" last.
    EXPECT_EQ(names, (Names{std::nullopt, "Avocet", "blackcap", "blackcap", "Éider", "Wren",
                            std::string(BirdCollection::kOtherBirdEntry)}));
    EXPECT_EQ(collection.GetNames().front(), "Wren") << "the collection keeps its own order";
}

TEST_F(BirdCollectionTest, FilterByColorsKeepsBirdsWithAnyWantedColour) {
    // White space around a colour is ignored on both sides, so "\tred " matches the stored "
    // red\n", but case counts. For black and brown, robin and wren match by brown and jay by
    // black, while Blackbird has only "Black" and "yellow" and drops out.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"red"}, {"robin"}},
        {{"\tred "}, {"robin"}},
        {{"brown"}, {"robin", "wren"}},
        {{"black", "brown"}, {"robin", "wren", "jay"}},
        {{"Black"}, {"Blackbird"}},
        {{"black"}, {"jay"}},
        {{"BROWN"}, {}},
        {{"green", ""}, {}},
    };
    for (const auto& [wanted, keys] : cases) {
        SCOPED_TRACE(testing::PrintToString(wanted));
        EXPECT_EQ(Keys(*collection.FilterByColors(wanted)), keys);
    }
}

TEST_F(BirdCollectionTest, FilterByNoColoursIsTheCollectionsOwnList) {
    const auto all = collection.FilterByColors({});
    // Compares addresses, not contents: without colours the caller gets the collection's own list
    // and no copy, while a real filter builds a new one.
    EXPECT_EQ(all.get(), &collection.Birds());
    EXPECT_NE(collection.FilterByColors({"brown"}).get(), &collection.Birds());
}

TEST(BirdTest, HasAnyColorComparesDisplayForms) {
    const Bird noColours("k", "n", std::nullopt, std::nullopt);
    EXPECT_FALSE(noColours.HasAnyColor({"red"}));
    // An empty selection matches no bird here, although FilterByColors({}) returns them all. The
    // filter therefore has to handle the empty selection before it asks the birds.
    EXPECT_FALSE(noColours.HasAnyColor({}));

    Bird bird = Bird::FromJson(json{{"Colours", {" grey", "white\n"}}});
    EXPECT_TRUE(bird.HasAnyColor({"grey "}));
    EXPECT_TRUE(bird.HasAnyColor({"red", "white"}));
    EXPECT_FALSE(bird.HasAnyColor({"Grey"}));
    EXPECT_FALSE(bird.HasAnyColor({}));
}

}  // namespace

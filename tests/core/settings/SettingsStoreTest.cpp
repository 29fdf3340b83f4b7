/*
 * Runs the settings store against a real file in a temporary folder and checks what reaches the
 * disk, what survives a restart and what becomes of a damaged file. A test either changes settings
 * through the store or writes raw text to the file, then calls Reopen so that the next Instance
 * call loads the file afresh. Results are compared as entries, as file text, as the copy set aside
 * and as the notice queued for the user. The store and the notice queue are shared by the whole
 * process, so the fixture resets both around each test.
 */
#include "core/settings/SettingsStore.h"
#include "platform/UserNotices.h"

#include "support/TempDocumentsFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

using core::SettingEntry;
using core::SettingsStore;
namespace fs = std::filesystem;

class SettingsStoreTest : public testing::Test {
protected:
    // Resets here as well as in TearDown, because a test of another fixture in the same process
    // may have left an instance tied to its own folder. The folder member already exists by now,
    // since the fixture is constructed before SetUp runs.
    void SetUp() override {
        SettingsStore::ResetForTest();
        platform::UserNotices::ResetForTest();
    }
    // Runs before the fixture's members are destroyed, so the store is dropped while its folder
    // still exists.
    void TearDown() override {
        SettingsStore::ResetForTest();
        platform::UserNotices::ResetForTest();
    }

    fs::path File() const { return folder.Path() / SettingsStore::kFileName; }
    // The name is the settings file name, the store's suffix and then the tail. An empty tail
    // names the first file set aside, and "-2" the one made when that name is already taken.
    fs::path Aside(const std::string& tail = "") const {
        return folder.Path() / (std::string(SettingsStore::kFileName) + SettingsStore::kUnreadableSuffix + tail);
    }
    // Binary mode keeps line ends and odd bytes as they are. A file that cannot be opened reads as
    // an empty string, so a match with non-empty text also proves that the file exists.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the store is opened on it.
    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // A fresh store, as the next process would make it.
    static SettingsStore& Reopen() {
        SettingsStore::ResetForTest();
        return SettingsStore::Instance();
    }

    TempDocumentsFolder folder;
};

TEST_F(SettingsStoreTest, AbsentKeysGiveNoneAndZeroWithoutWritingAFile) {
    auto& store = SettingsStore::Instance();
    EXPECT_EQ(store.FilePath(), File());
    EXPECT_TRUE(store.Entries().empty());
    EXPECT_EQ(store.FindEntry("UserName"), std::nullopt);
    EXPECT_EQ(store.GetValue("UserName"), std::nullopt);
    // A missing key counts as 0, whereas a stored text that is no number throws, as
    // IntegersAreStoredAsDecimalText checks.
    EXPECT_EQ(store.GetInt("Age"), 0);
    // Lookups alone leave the folder empty; the file first appears with a change.
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(SettingsStoreTest, ChangesKeepFirstAddedOrderAndRewriteTheFile) {
    auto& store = SettingsStore::Instance();
    store.SetValue("b", "1");
    store.SetValue("a", "2");
    store.SetValue("B", "3");  // keys are case-sensitive
    store.SetValue("b", "4");  // an update keeps its place
    store.SetValue("c", std::nullopt);

    // The order is that of first insertion: b, a, B, c. Changing b from "1" to "4" leaves it in
    // front, and c is an entry without a value, which differs from an absent key.
    const std::vector<SettingEntry> expected = {
        {"b", "4", std::nullopt}, {"a", "2", std::nullopt}, {"B", "3", std::nullopt}, {"c", std::nullopt, std::nullopt}};
    EXPECT_EQ(store.Entries(), expected);
    EXPECT_EQ(store.GetValue("B"), "3");
    EXPECT_EQ(store.GetValue("b"), "4");

    // Comparing parsed JSON ignores white space and the order of members inside an object, but the
    // order of the list still counts.
    const auto file = nlohmann::json::parse(Read(File()));
    const auto want = nlohmann::json::parse(R"([
        {"Key": "b", "Value": "4", "Extra": null}, {"Key": "a", "Value": "2", "Extra": null},
        {"Key": "B", "Value": "3", "Extra": null}, {"Key": "c", "Value": null, "Extra": null}])");
    EXPECT_EQ(file, want);
    // The parsed comparison cannot see the layout, so the raw text is searched for a line that
    // starts with two spaces.
    EXPECT_NE(Read(File()).find("\n  "), std::string::npos) << "indented";
    EXPECT_EQ(Reopen().Entries(), expected);
    // Writing goes through a file with this ending, and a successful write must not leave it
    // behind.
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
}

TEST_F(SettingsStoreTest, IntegersAreStoredAsDecimalText) {
    SettingsStore::Instance().SetInt("n", -42);
    EXPECT_EQ(SettingsStore::Instance().GetValue("n"), "-42");
    // Opened again so that the number has to come from the file and not from memory.
    auto& store = Reopen();
    EXPECT_EQ(store.GetInt("n"), -42);

    // Spaces around the number and a leading plus are accepted, and the last row is the smallest
    // 32-bit value, where a parser that negates only at the end would overflow.
    const struct {
        const char* text;
        int value;
    } good[] = {{"0", 0}, {"17", 17}, {" 12 ", 12}, {"+5", 5}, {"-2147483648", -2147483648}};
    for (const auto& c : good) {
        store.SetValue("n", c.text);
        EXPECT_EQ(store.GetInt("n"), c.value) << c.text;
    }
    // The whole text has to be a number. A parser that stops at the first odd character would give
    // 12 for "12abc" and 1 for "1.5" instead of failing.
    for (const char* text : {"", "abc", "12abc", "1.5", "+-3"}) {
        store.SetValue("n", text);
        EXPECT_THROW(store.GetInt("n"), std::invalid_argument) << text;
    }
    // This is all digits but above 2147483647, so the error is one of range and not of form.
    store.SetValue("n", "99999999999");
    EXPECT_THROW(store.GetInt("n"), std::out_of_range);
}

TEST_F(SettingsStoreTest, UnreadableFilesGiveAnEmptyStoreAndAreKeptAside) {
    // Only content that holds something is set aside. An empty file, white space and a JSON null
    // have nothing to lose and count as an empty list, without a notice.
    const struct {
        const char* content;
        bool keptAside;
    } cases[] = {
        {"{ not json", true},
        {R"({"Key": "a", "Value": "1"})", true},  // not a list
        {"[1, 2]", true},
        {R"([{"Value": "1"}])", true},  // an entry without a key
        {"", false},
        {"  \n", false},
        {"null", false},
    };
    for (const auto& c : cases) {
        // A copy left by the previous row would satisfy the check below and push this row's copy
        // to the "-2" name.
        fs::remove(Aside());
        platform::UserNotices::ResetForTest();
        Write(File(), c.content);
        auto& store = Reopen();
        EXPECT_TRUE(store.Entries().empty()) << c.content;
        // The user hears of a file set aside, and where it is kept.
        const auto notice = platform::UserNotices::Instance().TakeNext();
        EXPECT_EQ(notice.has_value(), c.keptAside) << c.content;
        if (notice) {
            EXPECT_EQ(notice->title, SettingsStore::kUnreadableTitle);
            EXPECT_TRUE(notice->message.ends_with(Aside().string())) << notice->message;
        }
        // The first change after a failed load must write a complete new list, whatever text stood
        // in the file before.
        store.SetValue("fresh", "yes");
        EXPECT_EQ(nlohmann::json::parse(Read(File())),
                  nlohmann::json::parse(R"([{"Key": "fresh", "Value": "yes", "Extra": null}])"))
            << c.content;
        EXPECT_EQ(fs::exists(Aside()), c.keptAside) << c.content;
        if (c.keptAside) {
            EXPECT_EQ(Read(Aside()), c.content);
        }
    }
}

TEST_F(SettingsStoreTest, AValueThatIsNotTextIsReadAsItsJsonTextAndTheRestKept) {
    const std::string content = R"([{"Key": "UserName", "Value": "Ann"}, {"Key": "Age", "Value": 42},
        {"Key": "Flags", "Value": {"a": [1, true]}, "Extra": false}, {"Key": "UniqueId", "Value": "id-1"}])";
    Write(File(), content);

    auto& store = Reopen();

    // Text is taken as it is, and other values become compact JSON: 42 reads as "42" and the
    // object loses the space after its colon. Extra follows the same rule, so false reads as
    // "false", and an absent Extra gives none.
    const std::vector<SettingEntry> expected = {{"UserName", "Ann", std::nullopt},
                                                {"Age", "42", std::nullopt},
                                                {"Flags", R"({"a":[1,true]})", "false"},
                                                {"UniqueId", "id-1", std::nullopt}};
    EXPECT_EQ(store.Entries(), expected);
    EXPECT_EQ(store.GetInt("Age"), 42);
    EXPECT_FALSE(fs::exists(Aside()));
    // Nothing was lost, so loading neither makes a copy nor rewrites the file.
    EXPECT_EQ(Read(File()), content);
}

TEST_F(SettingsStoreTest, ItemsThatAreNoSettingAreLeftOutAndTheFileCopiedAside) {
    // The three bad items are a bare number, an object without a key and one whose key is null.
    // The settings on either side of them have to survive in their order.
    const std::string content = R"([{"Key": "UniqueId", "Value": "id-1"}, 7, {"Value": "no key"}, {"Key": null},
        {"Key": "UserName", "Value": "Ann"}])";
    Write(File(), content);

    auto& store = Reopen();

    EXPECT_EQ(store.Entries(),
              (std::vector<SettingEntry>{{"UniqueId", "id-1", std::nullopt}, {"UserName", "Ann", std::nullopt}}));
    // The file is copied here and not moved: both names hold the same bytes after loading.
    EXPECT_EQ(Read(Aside()), content);
    EXPECT_EQ(Read(File()), content);  // until the next change
    const auto notice = platform::UserNotices::Instance().TakeNext();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, SettingsStore::kCopiedAsideText + Aside().string());
}

// Text saved in another encoding, or a byte damaged on disk, costs the value it
// is in and nothing else: the installation id and the profile stay.
TEST_F(SettingsStoreTest, BytesThatAreNotUtf8CostOnlyTheValueTheyAreIn) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    // A broken sequence becomes one replacement character, not one per byte: the three bytes ED A0
    // 80 read as a single U+FFFD. Literals such as "\xAF" "b" are split because a hex escape would
    // otherwise take the b as a further digit.
    const struct {
        const char* what;
        std::string bad;       // as the file holds it, inside the user's name
        std::string readBack;  // what the name reads as
    } cases[] = {
        {"Latin-1", "J\xFCrgen", "J" + r + "rgen"},
        {"a lone continuation byte", "Ann\x80", "Ann" + r},
        {"a sequence cut short", "Ann\xE2\x82", "Ann" + r},
        {"an overlong slash", "a\xC0\xAF" "b", "a" + r + "b"},
        {"a surrogate", "a\xED\xA0\x80" "b", "a" + r + "b"},
        {"a byte past Unicode", "a\xF5\x80\x80\x80" "b", "a" + r + "b"},
        {"a raw control byte", "a\x01" "b", "a" + r + "b"},
        {"well-formed at every length", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x90\xA6", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x90\xA6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Aside());
        platform::UserNotices::ResetForTest();
        // An escaped quote follows the name directly. In the row with the sequence cut short, a
        // repair that also swallowed the next byte would eat the backslash, end the string early
        // and lose the entries after it.
        const std::string content = R"([{"Key": "UniqueId", "Value": "id-1"}, {"Key": "UserName", "Value": ")" + c.bad +
                                    R"(\"!"}, {"Key": "Email", "Value": "ann@example.org"}])";
        Write(File(), content);

        auto& store = Reopen();

        EXPECT_EQ(store.GetValue("UniqueId"), "id-1");
        EXPECT_EQ(store.GetValue("UserName"), c.readBack + "\"!");
        EXPECT_EQ(store.GetValue("Email"), "ann@example.org");
        const bool replaced = c.readBack != c.bad;
        const auto notice = platform::UserNotices::Instance().TakeNext();
        ASSERT_EQ(notice.has_value(), replaced);
        // The well-formed row changes nothing, so it has no notice and no copy to check.
        if (!replaced) continue;
        EXPECT_EQ(notice->message, SettingsStore::kReplacedText + Aside().string());
        EXPECT_EQ(Read(Aside()), content);
        // Any change writes the whole list from memory, so the file now holds the repaired name
        // and the original bytes remain only in the copy.
        store.SetValue("Age", "7");
        EXPECT_EQ(nlohmann::json::parse(Read(File())).at(1).at("Value"), c.readBack + "\"!");
    }
    // A bad byte in a key costs that entry alone.
    Write(File(), "[{\"Key\": \"User\xFFName\", \"Value\": \"Ann\"}, {\"Key\": \"UniqueId\", \"Value\": \"id-1\"}]");
    EXPECT_EQ(Reopen().GetValue("UniqueId"), "id-1");
}

TEST_F(SettingsStoreTest, TheLineForAnUnreadableFileQuotesNoneOfIt) {
    // The brackets balance, so this is well-formed JSON and a syntax error cannot be the reason
    // for refusing it.
    const std::string deep = std::string(100, '[') + R"("SECRET-WORD")" + std::string(100, ']');
    for (const std::string& content : {std::string("{ SECRET-WORD"), std::string(R"(["SECRET-WORD)"),
                                       std::string(R"({"Key": "SECRET-WORD"})"), deep}) {
        fs::remove(Aside());
        Write(File(), content);
        // The file is read inside Reopen, so capturing has to begin before that call.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Reopen().Entries().empty()) << content;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("unreadable"), std::string::npos) << log;
        // JSON parsers tend to quote the text near an error. Searching for part of the word also
        // catches a quote that was cut short.
        EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
        EXPECT_EQ(Read(Aside()), content);
    }
}

TEST_F(SettingsStoreTest, SetValuesChangesSeveralInOrder) {
    auto& store = SettingsStore::Instance();
    store.SetValue("b", "1");

    // The key a comes twice: it keeps the place of its first mention and takes the later value,
    // "4". The key b was there before, so it stays in front with "3".
    store.SetValues({{"a", "2"}, {"b", "3"}, {"c", std::nullopt}, {"a", "4"}});

    const std::vector<SettingEntry> expected = {
        {"b", "3", std::nullopt}, {"a", "4", std::nullopt}, {"c", std::nullopt, std::nullopt}};
    EXPECT_EQ(store.Entries(), expected);
    EXPECT_EQ(Reopen().Entries(), expected);
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
}

TEST_F(SettingsStoreTest, AnEarlierKeptFileIsNotOverwritten) {
    Write(Aside(), "first");
    Write(File(), "second");
    Reopen();
    EXPECT_EQ(Read(Aside()), "first");
    EXPECT_EQ(Read(Aside("-2")), "second");
}

TEST_F(SettingsStoreTest, AFailedWriteReachesTheCallerAndLeavesTheFileWhole) {
    auto& store = SettingsStore::Instance();
    store.SetValue("kept", "1");
    const std::string before = Read(File());
    // A folder under the temporary name blocks the write even for a user whom file permissions
    // would not stop.
    fs::create_directory(File().string() + ".tmp");  // the temporary file cannot be made

    EXPECT_ANY_THROW(store.SetValue("new", "2"));
    EXPECT_EQ(store.GetValue("new"), "2");  // the change stays in memory
    EXPECT_EQ(Read(File()), before);
}

TEST_F(SettingsStoreTest, ReadersOnOtherThreadsSeeWholeValuesWhileItChanges) {
    auto& store = SettingsStore::Instance();
    store.SetValue("id", "0");
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!done) {
                // A failed ASSERT in this lambda returns from the lambda alone, so that reader
                // ends and can still be joined.
                const auto value = store.GetValue("id");
                ASSERT_TRUE(value.has_value());
                // The value is "0" at first and then runs from "1000" to "1049", so another length
                // would mean a half-written value.
                ASSERT_TRUE(*value == "0" || value->size() == 4) << *value;
                store.Entries();
            }
        });
    // Each round changes one existing value and adds a key, so readers meet both an update in
    // place and a growing list.
    for (int i = 0; i < 50; ++i) {
        store.SetValue("id", std::to_string(1000 + i));
        store.SetValue("other" + std::to_string(i), "x");
    }
    // The readers loop until this is set, so joining them first would wait forever.
    done = true;
    for (auto& reader : readers) reader.join();
    // The key id and the fifty keys other0 to other49 make 51.
    EXPECT_EQ(Reopen().Entries().size(), 51u);
}

}  // namespace

/*
 * Checks the shared thumbnail store against a small catalogue that is written to disk anew for
 * each test. SetUp writes the pictures and the catalogue, points the resources folder at them and
 * resets both singletons, so the first Instance() call in a test builds the list from these files.
 * The tests then read the list by position or by key. The last test swaps in a catalogue of its
 * own before that first call and holds one picture back to see who waits for it.
 */
#include "core/catalogue/BirdDatabase.h"
#include "core/pictures/BirdThumbnailStore.h"

#include "platform/Files.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using core::BirdThumbnailStore;
using platform::graphics::Color;
using platform::graphics::ImagePtr;

namespace {

constexpr Color kBlue{0, 0, 255, 255};
constexpr Color kRed{255, 0, 0, 255};

// A resources folder of our own with a small catalogue and its pictures.
class BirdThumbnailTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folder;
        // remove_all below clears what an aborted run with the same id left.
        resources = fs::temp_directory_path() / ("sivarond-thumbs-" + std::to_string(::getpid()));
        fs::remove_all(resources);
        fs::create_directories(resources / "Pictures");
        ASSERT_TRUE(support::PatternPicture(388, 320)->SavePng(resources / "Pictures/lark.png"));
        ASSERT_TRUE(support::SolidPicture(50, 50, kBlue)->SavePng(resources / "Pictures/blue.png"));
        ASSERT_TRUE(support::SolidPicture(50, 50, kRed)->SavePng(resources / "Pictures/red.png"));
        // This file exists but cannot be decoded, unlike gone.png in the catalogue below, which is
        // not there at all.
        std::ofstream(resources / "Pictures/broken.png") << "not a picture";

        const auto images = [](std::initializer_list<const char*> files) {
            nlohmann::json list = nlohmann::json::array();
            for (const char* file : files) list.push_back({{"FileName", file}, {"Detail", "credit"}});
            return list;
        };
        // The tests address these birds by index, so their order matters: 5 has two pictures, 6
        // has a picture but no key, and 7 repeats the key of 0 with another picture.
        nlohmann::json birds = nlohmann::json::array({
            {{"Key", "lark"}, {"Name", "Wood Lark"}, {"Images", images({"Pictures/lark.png"})}},
            {{"Key", "missing"}, {"Images", images({"Pictures/gone.png"})}},
            {{"Key", "nolist"}},
            {{"Key", "emptylist"}, {"Images", nlohmann::json::array()}},
            {{"Key", "broken"}, {"Images", images({"Pictures/broken.png"})}},
            {{"Key", "firstpicture"}, {"Images", images({"Pictures/blue.png", "Pictures/red.png"})}},
            {{"Images", images({"Pictures/red.png"})}},
            {{"Key", "lark"}, {"Images", images({"Pictures/red.png"})}},
        });
        std::ofstream(resources / core::BirdDatabase::kCatalogueFile) << nlohmann::json{{"Birds", birds}}.dump();

        platform::Files::OverrideResourcesFolder(resources);
        core::BirdDatabase::ResetForTest();
        BirdThumbnailStore::ResetForTest();
    }

    void TearDown() override {
        BirdThumbnailStore::ResetForTest();
        core::BirdDatabase::ResetForTest();
        platform::Files::OverrideResourcesFolder({});
        fs::remove_all(resources);
    }

    fs::path resources;
};

TEST_F(BirdThumbnailTest, OneThumbnailPerBirdInCatalogueOrderEvenWhenPicturesAreMissing) {
    const auto& items = BirdThumbnailStore::Instance().Thumbnails.Items();
    const std::vector<std::optional<std::string>> keys{"lark", "missing", "nolist", "emptylist", "broken",
                                                       "firstpicture", std::nullopt, "lark"};
    ASSERT_EQ(items.size(), keys.size());
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].Key(), keys[i]) << i;

    // Indexes 1 to 4 fail in different ways: file gone, no list, empty list, undecodable file.
    // Each still takes its place in the list, just without a picture.
    const std::vector<bool> hasPicture{true, false, false, false, false, true, true, true};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(static_cast<bool>(items[i].Image()), hasPicture[i]) << i;
        if (!items[i].Image()) continue;
        EXPECT_EQ(items[i].Image()->Width(), 194) << i;
        EXPECT_EQ(items[i].Image()->Height(), 160) << i;
    }
    EXPECT_EQ(items[5].Image()->PixelAt(100, 100), kBlue) << "made from the first picture entry";
}

TEST_F(BirdThumbnailTest, FindImageMatchesTheFirstExactKeyOnly) {
    const auto& list = BirdThumbnailStore::Instance().Thumbnails;
    const auto& items = list.Items();
    // Expected pictures are compared as pointers. "lark" must give item 0 and not the later item
    // 7, case and trailing spaces count, and a lookup without a key must not hit item 6, which has
    // no key either but does have a picture.
    const struct {
        std::optional<std::string_view> key;
        ImagePtr expected;
    } cases[] = {
        {"lark", items[0].Image()},
        {"firstpicture", items[5].Image()},
        {"Lark", nullptr},
        {"lark ", nullptr},
        {"missing", nullptr},
        {"nobird", nullptr},
        {"", nullptr},
        {std::nullopt, nullptr},
    };
    // Without a picture here the first case would pass by comparing null with null.
    ASSERT_TRUE(items[0].Image());
    for (const auto& c : cases) EXPECT_EQ(list.FindImage(c.key), c.expected) << c.key.value_or("<none>");
}

TEST_F(BirdThumbnailTest, StoreIsBuiltOnceForEveryThreadAndNeverRebuilt) {
    std::vector<BirdThumbnailStore*> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &BirdThumbnailStore::Instance(); });
    for (auto& thread : threads) thread.join();
    for (auto* store : seen) EXPECT_EQ(store, seen[0]);

    const ImagePtr first = seen[0]->Thumbnails.FindImage("lark");
    // With the pictures gone a rebuilt store could not make this thumbnail again, so the same
    // pointer proves that the first one was kept.
    fs::remove_all(resources / "Pictures");
    EXPECT_EQ(&BirdThumbnailStore::Instance(), seen[0]);
    EXPECT_EQ(BirdThumbnailStore::Instance().Thumbnails.FindImage("lark"), first);
}

// The thumbnails are made on the worker pool: the store hands out the list at
// once, and a reader waits until the last thumbnail is made. A FIFO stands in
// for a picture file that takes long to read.
TEST_F(BirdThumbnailTest, TheStoreDoesNotWaitForItsThumbnailsButReadersDo) {
    const fs::path slow = resources / "Pictures/slow.png";
    // Opening a FIFO for reading blocks until someone opens it for writing, so this thumbnail
    // stays unfinished until feed() runs.
    ASSERT_EQ(::mkfifo(slow.c_str(), 0600), 0);
    const auto entry = [](const char* file) { return nlohmann::json::array({{{"FileName", file}}}); };
    const nlohmann::json birds = nlohmann::json::array({
        {{"Key", "lark"}, {"Images", entry("Pictures/lark.png")}},
        {{"Key", "slow"}, {"Images", entry("Pictures/slow.png")}},
        {{"Key", "blue"}, {"Images", entry("Pictures/blue.png")}},
    });
    std::ofstream(resources / core::BirdDatabase::kCatalogueFile) << nlohmann::json{{"Birds", birds}}.dump();
    // Resetting the catalogue is enough: SetUp has reset the store and nobody has asked for it
    // since.
    core::BirdDatabase::ResetForTest();

    std::ifstream red(resources / "Pictures/red.png", std::ios::binary);
    const std::string picture{std::istreambuf_iterator<char>(red), {}};
    const auto feed = [&] { std::ofstream(slow, std::ios::binary) << picture; };  // opens once it is read

    // Asked for on another thread, so a store that does wait shows up as a timeout instead of
    // hanging the test.
    auto store = std::async(std::launch::async, [] { return &BirdThumbnailStore::Instance(); });
    if (store.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // The FIFO must be fed before get(), which would otherwise wait forever for a store stuck
        // on it.
        feed();
        store.get();
        FAIL() << "the store waited for its thumbnails";
    }
    const auto& list = store.get()->Thumbnails;
    EXPECT_FALSE(list.IsComplete());
    auto seen = std::async(std::launch::async, [&list] { return list.FindImage("slow"); });
    // A slow machine can only make this wait time out as expected, so the short limit causes no
    // false failures.
    EXPECT_EQ(seen.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "a reader got the list before its last thumbnail was made";
    feed();

    const ImagePtr image = seen.get();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 194);
    EXPECT_EQ(image->PixelAt(100, 100), kRed);
    EXPECT_TRUE(list.IsComplete());
    EXPECT_EQ(list.FindImage("blue")->PixelAt(100, 100), kBlue);
}

}  // namespace

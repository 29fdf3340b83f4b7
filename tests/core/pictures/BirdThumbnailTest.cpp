#include "core/catalogue/BirdDatabase.h"
#include "core/pictures/BirdThumbnailStore.h"

#include "platform/Files.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <thread>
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
        resources = fs::temp_directory_path() / ("sivarond-thumbs-" + std::to_string(::getpid()));
        fs::remove_all(resources);
        fs::create_directories(resources / "Pictures");
        ASSERT_TRUE(support::PatternPicture(388, 320)->SavePng(resources / "Pictures/lark.png"));
        ASSERT_TRUE(support::SolidPicture(50, 50, kBlue)->SavePng(resources / "Pictures/blue.png"));
        ASSERT_TRUE(support::SolidPicture(50, 50, kRed)->SavePng(resources / "Pictures/red.png"));
        std::ofstream(resources / "Pictures/broken.png") << "not a picture";

        const auto images = [](std::initializer_list<const char*> files) {
            nlohmann::json list = nlohmann::json::array();
            for (const char* file : files) list.push_back({{"FileName", file}, {"Detail", "credit"}});
            return list;
        };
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
    fs::remove_all(resources / "Pictures");
    EXPECT_EQ(&BirdThumbnailStore::Instance(), seen[0]);
    EXPECT_EQ(BirdThumbnailStore::Instance().Thumbnails.FindImage("lark"), first);
}

}  // namespace

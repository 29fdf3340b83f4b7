/*
 * Checks that thumbnails kept in a cache file are reused while they still match the catalogue and
 * its pictures, and made again when they do not. The tests tell the two apart by colour: they
 * repaint a picture without changing its length or time, build again, and see whether the old
 * colour (read from the file) or the new one (decoded) comes out. Build with a cache path both
 * reads and writes that file, so the number and order of builds in a test matter. The last test
 * changes the file while a list still draws on it.
 */
#include "core/catalogue/BirdCollection.h"
#include "core/pictures/BirdThumbnailStore.h"

#include "support/AnalyticsCapture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using core::BirdThumbnailStore;
using platform::graphics::Color;

namespace {

constexpr Color kBlue{0, 0, 255, 255};
constexpr Color kRed{255, 0, 0, 255};
constexpr Color kGreen{0, 200, 0, 255};

// Pictures as PPM files, whose length depends on the size alone: a picture
// can change without its length or modification time changing, which only
// a thumbnail made again shows.
class ThumbnailCacheTest : public testing::Test {
public:
    // Also called by hand to start each damage case from the same pictures and catalogue. The
    // members are public because the case functions reach them through a reference to this class,
    // which protected access from a test body would not allow.
    void SetUp() override {
        Paint("blue.ppm", kBlue);
        Paint("red.ppm", kRed);
        SetBirds({{"blue", "blue.ppm"}, {"red", "red.ppm"}});
    }
    void TearDown() override { fs::remove_all(folder); }

    void Paint(const std::string& file, Color color) {
        std::ofstream out(folder / file, std::ios::binary | std::ios::trunc);
        // A 13 byte header and three raw bytes per pixel, 7213 bytes for any colour; alpha is not
        // written.
        out << "P6\n60 40\n255\n";
        for (int i = 0; i < 60 * 40; ++i) out << color.red << color.green << color.blue;
    }
    // Changes the picture behind the cache's back: same length, same time.
    void PaintSilently(const std::string& file, Color color) {
        const auto modified = fs::last_write_time(folder / file);
        Paint(file, color);
        // Paint has closed its stream by now; a later flush would set the time anew.
        fs::last_write_time(folder / file, modified);
    }
    void SetBirds(std::vector<std::pair<std::string, std::string>> birds) {
        core::BirdList list;
        for (const auto& [key, file] : birds) {
            auto bird = std::make_shared<core::Bird>(key, key, std::nullopt, std::nullopt);
            bird->SetImages(std::vector<core::BirdTextItem>{{(folder / file).string(), std::nullopt, std::nullopt}});
            list.push_back(std::move(bird));
        }
        catalogue.SetBirds(std::move(list));
    }
    core::BirdThumbnailList Build() { return BirdThumbnailStore::Build(catalogue, cache); }
    // The colour of each thumbnail's middle, in catalogue order.
    std::vector<Color> Middles() {
        std::vector<Color> colours;
        const auto list = Build();
        for (const auto& thumbnail : list.Items()) {
            EXPECT_TRUE(thumbnail.Image());
            if (!thumbnail.Image()) continue;
            EXPECT_EQ(thumbnail.Image()->Width(), 194);
            EXPECT_EQ(thumbnail.Image()->Height(), 160);
            colours.push_back(thumbnail.Image()->PixelAt(97, 80));
        }
        return colours;
    }

    fs::path folder = testing_support::MakeTempFolder("sivarond-thumbnail-cache");
    fs::path cache = folder / "thumbnails.cache";
    core::BirdCollection catalogue;
};

TEST_F(ThumbnailCacheTest, KeptThumbnailsAreTheMadeOnesAndAreReusedWithoutDecoding) {
    // The yardstick for the kept thumbnails, made before any cache file exists.
    const auto made = BirdThumbnailStore::Build(catalogue);  // no cache at all
    ASSERT_EQ(Middles(), (std::vector<Color>{kBlue, kRed}));
    ASSERT_TRUE(fs::exists(cache));

    PaintSilently("blue.ppm", kGreen);
    const auto kept = Build();
    ASSERT_EQ(kept.Items().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(kept.Items()[i].Key(), made.Items()[i].Key());
        const auto& a = *kept.Items()[i].Image();
        const auto& b = *made.Items()[i].Image();
        EXPECT_TRUE(a.Native() == b.Native()) << "the kept pixels are the ones made, in the same layout";
    }
    EXPECT_EQ(kept.Items()[0].Image()->PixelAt(97, 80), kBlue) << "the picture was decoded again";
}

// Whatever is wrong with the file, the thumbnails come from the pictures
// (the silent change shows it), and the file is made again for the next launch.
TEST_F(ThumbnailCacheTest, ADamagedForeignOrStaleCacheIsMadeAgainNeverTrusted) {
    const auto flip = [](std::size_t at) {
        return [at](std::string& bytes) { bytes[std::min(at, bytes.size() - 1)] ^= 0x10; };
    };
    // Each case either damages the cache bytes or changes what they were made from. Repainting
    // red.ppm in the same red leaves identical bytes and only a new modification time, and the
    // other catalogue has the same two birds in swapped order; both must already make the cache
    // stale.
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        std::function<void(ThumbnailCacheTest&)> change;
    } cases[] = {
        {"a byte of the pixels changed", flip(40000), {}},
        {"the last byte changed", [](std::string& b) { b.back() ^= 1; }, {}},
        {"a byte of the header changed", flip(9), {}},
        {"a byte of the index changed", flip(70), {}},
        {"cut short", [](std::string& b) { b.resize(b.size() / 2); }, {}},
        {"empty", [](std::string& b) { b.clear(); }, {}},
        {"another kind of file", [](std::string& b) { b = std::string(b.size(), 'x'); }, {}},
        {"a picture changed", {}, [](ThumbnailCacheTest& t) { t.Paint("red.ppm", kRed); }},
        {"another catalogue", {}, [](ThumbnailCacheTest& t) { t.SetBirds({{"red", "red.ppm"}, {"blue", "blue.ppm"}}); }},
        {"another picture file", {}, [](ThumbnailCacheTest& t) {
             fs::copy_file(t.folder / "red.ppm", t.folder / "copy.ppm");
             t.SetBirds({{"blue", "blue.ppm"}, {"red", "copy.ppm"}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Without the old file the next build has to write a new one, which the case then spoils.
        fs::remove(cache);
        fs::remove(folder / "copy.ppm");
        ASSERT_EQ(Middles(), (std::vector<Color>{kBlue, kRed}));
        if (c.damage) {
            std::ifstream in(cache, std::ios::binary);
            std::string bytes{std::istreambuf_iterator<char>(in), {}};
            in.close();
            c.damage(bytes);
            std::ofstream(cache, std::ios::binary | std::ios::trunc) << bytes;
        }
        if (c.change) c.change(*this);
        std::vector<Color> expected;
        // Built without the cache; below only the number of thumbnails counts, as both repaints
        // give every picture one colour.
        const auto fresh = BirdThumbnailStore::Build(catalogue);
        for (const auto& thumbnail : fresh.Items())
            expected.push_back(thumbnail.Image()->PixelAt(97, 80));
        const auto paintAllSilently = [&](Color color) {
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".ppm") PaintSilently(entry.path().filename().string(), color);
        };
        // Blue or red in the result would mean that the cache was used in spite of the damage.
        paintAllSilently(kGreen);
        EXPECT_EQ(Middles(), (std::vector<Color>(expected.size(), kGreen)));
        // Made again: the next build takes it as it is.
        paintAllSilently(kBlue);
        // Green although the pictures are blue now: the file written by the previous build is in
        // use.
        EXPECT_EQ(Middles(), (std::vector<Color>(expected.size(), kGreen)));
    }
}

// Another process (a second launch, a clean-up of the caches folder) may cut
// the file short or write over it while thumbnails read from it are still to
// be drawn: they then show less or other pixels, and never end the app.
TEST_F(ThumbnailCacheTest, ACacheFileChangedWhileInUseCannotCrashTheApp) {
    // After both cuts the pixel data is gone and the images report width 0. Overwriting keeps the
    // length, and on POSIX a removed file stays readable for those that still have it open or
    // mapped, so in these two cases the size is kept.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> change;
        bool picturesKept;
    } cases[] = {
        {"cut short", [](const fs::path& file) { fs::resize_file(file, 0); }, false},
        {"cut to its header", [](const fs::path& file) { fs::resize_file(file, 64); }, false},
        {"written over in place",
         [](const fs::path& file) {
             // Opening for reading and writing does not truncate, and exactly the bytes after the
             // first 4096 are replaced, so the length stays the same.
             std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
             out.seekp(4096);
             out << std::string(static_cast<std::size_t>(fs::file_size(file)) - 4096, 'x');
         },
         true},
        {"replaced", [](const fs::path& file) { fs::remove(file); std::ofstream(file) << "new"; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(cache);
        ASSERT_EQ(Middles(), (std::vector<Color>{kBlue, kRed}));  // made and kept
        // The first build made the file; this second one takes its thumbnails from it, and they
        // must outlive the change below.
        const auto kept = Build();

        c.change(cache);

        ASSERT_EQ(kept.Items().size(), 2u);
        for (const auto& thumbnail : kept.Items()) {
            ASSERT_TRUE(thumbnail.Image());
            const auto& image = *thumbnail.Image();
            if (c.picturesKept) {
                EXPECT_EQ(image.Width(), 194);
            } else {
                EXPECT_EQ(image.Width(), 0);  // nothing left to show
            }
            (void)image.PixelAt(97, 80);
        }
    }
}

}  // namespace

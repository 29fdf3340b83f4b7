/*
 * Checks pictures made from pixels, read from PNG files or drawn on a canvas by reading single
 * pixels back. Input that cannot become a picture gives an empty result instead of an exception,
 * though a file decoded at first use may turn out empty later. The file tests share a fixture that
 * gives each of them its own folder, while the canvas tests work in memory.
 */
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform::graphics;

namespace {

class ImageFileTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folder, which TearDown() deletes whole.
        folder = fs::temp_directory_path() / ("sivarond-image-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(ImageFileTest, PngRoundTripKeepsStraightColoursIncludingTranslucentOnes) {
    // Colours are straight, not multiplied by alpha. {1, 2, 3, 4} proves it: multiplied, 3 * 4 /
    // 255 rounds to 0 and the colour could not come back.
    const std::vector<Color> pixels{{255, 0, 0, 255}, {0, 128, 255, 128}, {10, 20, 30, 0}, {1, 2, 3, 4},
                                    {200, 100, 50, 255}, {0, 0, 0, 255}};
    const auto picture = Image::FromPixels(3, 2, pixels);
    ASSERT_TRUE(picture);
    ASSERT_TRUE(picture->SavePng(folder / "p.png"));

    const auto loaded = Image::FromFile(folder / "p.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Width(), 3);
    EXPECT_EQ(loaded->Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Pixels lie row by row from the top: (1, 1) is index 1 * 3 + 1 = 4, the {200, 100,
            // 50, 255} entry.
            const Color expected = pixels[y * 3 + x];
            // A fully transparent pixel has no colour to keep.
            if (expected.alpha == 0) EXPECT_EQ(loaded->PixelAt(x, y).alpha, 0);
            else EXPECT_EQ(loaded->PixelAt(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(loaded->PixelAt(3, 0), Color{}) << "outside the picture is transparent";
    EXPECT_EQ(loaded->PixelAt(-1, 0), Color{});
}

TEST_F(ImageFileTest, UnreadableInputGivesNoPicture) {
    std::ofstream(folder / "not-a-picture.png") << "plain text";
    EXPECT_FALSE(Image::FromFile(folder / "missing.png"));
    EXPECT_FALSE(Image::FromFile(folder / "not-a-picture.png"));
    // A folder exists as a path but holds no picture data.
    EXPECT_FALSE(Image::FromFile(folder));
    // Four pixels are needed and three are given; the count must match the size.
    EXPECT_FALSE(Image::FromPixels(2, 2, std::vector<Color>(3)));
    EXPECT_FALSE(Image::FromPixels(0, 0, {}));
}

TEST_F(ImageFileTest, PictureDecodedWhenUsedReadsItsFileAtFirstUseOnly) {
    ASSERT_TRUE(Image::FromPixels(1, 1, {{255, 0, 0, 255}})->SavePng(folder / "frame.png"));
    const auto frame = Image::FromFileWhenUsed(folder / "frame.png");
    ASSERT_TRUE(frame);
    // What the file holds when the picture is first used is what it shows, from then on.
    ASSERT_TRUE(Image::FromPixels(2, 1, {{0, 0, 255, 255}, {0, 255, 0, 255}})->SavePng(folder / "frame.png"));
    // Width 2 comes from the second file. Had the picture been decoded on creation, it would be 1.
    EXPECT_EQ(frame->Width(), 2);
    EXPECT_EQ(frame->PixelAt(1, 0), (Color{0, 255, 0, 255}));
    // The decoded picture is kept, so losing the file after the first use changes nothing.
    fs::remove(folder / "frame.png");
    EXPECT_EQ(frame->Native().width(), 2);

    std::ofstream(folder / "not-a-picture.png") << "plain text";
    // Decoding waits, but a missing file or one that is no picture is still noticed on creation.
    EXPECT_FALSE(Image::FromFileWhenUsed(folder / "missing.png"));
    EXPECT_FALSE(Image::FromFileWhenUsed(folder / "not-a-picture.png"));

    // A picture file that breaks after its header decodes to nothing to draw.
    ASSERT_TRUE(Image::FromPixels(8, 8, std::vector<Color>(64, {9, 9, 9, 255}))->SavePng(folder / "cut.png"));
    // A PNG signature and header chunk take 8 + 25 = 33 bytes, so 40 keeps the size readable but
    // cuts the file off before any pixel data.
    fs::resize_file(folder / "cut.png", 40);
    const auto cut = Image::FromFileWhenUsed(folder / "cut.png");
    ASSERT_TRUE(cut);
    // The failed decoding gives width 0, not the 8 that the header announces.
    EXPECT_EQ(cut->Width(), 0);
    EXPECT_EQ(cut->PixelAt(0, 0), Color{});
}

TEST(CanvasTest, SizeInPointsBecomesWholePixelsAndImpossibleSizesGiveNoPicture) {
    // Fractions round up to whole pixels: 70.1 by 0.3 becomes 71 by 1. A side that is zero,
    // negative, infinite or not a number leaves no picture.
    struct Case {
        float width, height;
        int pixelsWide, pixelsHigh;  // 0: no picture
    } cases[] = {
        {194, 160, 194, 160},
        {70.1f, 0.3f, 71, 1},
        {0, 10, 0, 0},
        {10, -1, 0, 0},
        {std::nanf(""), 10, 0, 0},
        {std::numeric_limits<float>::infinity(), 10, 0, 0},
    };
    for (const auto& c : cases) {
        Canvas canvas(c.width, c.height);
        // Runs for the impossible sizes too, so drawing on a canvas that will give no picture must
        // do no harm.
        canvas.FillRect(0, 0, c.width, c.height, {0, 0, 255, 255});
        const auto picture = canvas.TakeImage();
        if (c.pixelsWide == 0) {
            EXPECT_FALSE(picture) << c.width << "x" << c.height;
            continue;
        }
        ASSERT_TRUE(picture) << c.width << "x" << c.height;
        EXPECT_EQ(picture->Width(), c.pixelsWide);
        EXPECT_EQ(picture->Height(), c.pixelsHigh);
        EXPECT_EQ(canvas.TakeImage(), nullptr) << "a canvas gives its picture once";
    }
}

TEST(CanvasTest, EveryPixelKeepsItsColourAndTransparencyWhetherOrNotThePictureIsOpaque) {
    constexpr Color kBlue{0, 0, 255, 255}, kRed{255, 0, 0, 255}, kGlass{0, 0, 255, 128};
    const struct Case {
        const char* name;
        float coveredWidth;  // of 4; the rest stays uncovered
        Color fill;
        Color left, right;  // pixels (0, 0) and (3, 0)
    } cases[] = {
        {"opaque all over", 4, kBlue, kBlue, kRed},
        {"a column left uncovered", 3, kBlue, kBlue, Color{}},
        {"translucent", 4, kGlass, kGlass, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(4, 2);
        canvas.FillRect(0, 0, c.coveredWidth, 2, c.fill);
        // Opaque red over the last column replaces what the fill left there, even translucent
        // blue. The uncovered case skips it, so its column must stay fully transparent.
        if (c.right == kRed) canvas.FillRect(3, 0, 1, 2, kRed);
        const auto picture = canvas.TakeImage();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->PixelAt(0, 0), c.left);
        EXPECT_EQ(picture->PixelAt(3, 0), c.right);
        EXPECT_EQ(picture->PixelAt(4, 0), Color{}) << "outside the picture";
    }
}

}  // namespace

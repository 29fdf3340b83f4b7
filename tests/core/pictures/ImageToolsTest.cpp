/*
 * Checks the picture operations by probing single pixels of small generated pictures, whose
 * colours are known beforehand. The first tests work in memory: they pin sizes, which source pixel
 * lands where, that the input stays as it was, and that no picture in gives no picture out. The
 * ComposeTest cases also read the frame from the resources folder, once with the frame there and
 * once with the folder pointed at an empty one.
 */
#include "core/pictures/ImageTools.h"

#include "platform/Files.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;
using core::ImageTools;
using platform::graphics::Color;
using platform::graphics::ImagePtr;

namespace {

constexpr Color kRed{255, 0, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};
constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kClear{};

// Left half red, right half blue.
ImagePtr HalvesPicture(int width, int height) {
    std::vector<Color> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(x < width / 2 ? kRed : kBlue);
    return platform::graphics::Image::FromPixels(width, height, pixels);
}

// Needs all three channels above 128, so plain red or blue picture pixels do not count as
// lettering.
bool IsBright(Color c) { return c.alpha == 255 && c.red > 128 && c.green > 128 && c.blue > 128; }

// Bright pixels in rows [top, bottom).
int BrightPixels(const ImagePtr& picture, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture->Width(); ++x) count += IsBright(picture->PixelAt(x, y));
    return count;
}

TEST(ImageToolsTest, ResizeStretchesWholePictureToExactSize) {
    const auto big = support::PatternPicture(388, 320);
    const auto resized = ImageTools::ResizeImage(big, 194, 160);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->Width(), 194);
    EXPECT_EQ(resized->Height(), 160);

    // A square picture fills the whole wider rectangle: no transparent bands.
    const auto square = ImageTools::ResizeImage(HalvesPicture(100, 100), 194, 160);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->Width(), 194);
    EXPECT_EQ(square->Height(), 160);
    // The colours meet at x = 97, half of 194. Columns 90 and 104 stay clear of the seam, where
    // scaling may blend red and blue.
    for (int y : {0, 80, 159}) {
        EXPECT_EQ(square->PixelAt(0, y), kRed) << y;
        EXPECT_EQ(square->PixelAt(90, y), kRed) << y;
        EXPECT_EQ(square->PixelAt(104, y), kBlue) << y;
        EXPECT_EQ(square->PixelAt(193, y), kBlue) << y;
    }
    EXPECT_NE(resized, big);
    EXPECT_EQ(big->Width(), 388) << "the input is not changed";
}

TEST(ImageToolsTest, MaxResizeShrinksToFitKeepingAspectAndNeverEnlarges) {
    // The side that needs the stronger shrinking sets the scale: 300 x 300 into 100 x 150 has
    // ratios 1/3 and 1/2, so it becomes 100 x 100. A picture that already fits comes back as the
    // same object, not as a copy.
    struct Case {
        int width, height;
        float maxWidth, maxHeight;
        int expectedWidth, expectedHeight;
        bool sameObject;
    } cases[] = {
        {100, 50, 200, 200, 100, 50, true},
        {400, 200, 200, 200, 200, 100, false},
        {200, 400, 200, 200, 100, 200, false},
        {300, 300, 100, 150, 100, 100, false},
    };
    for (const auto& c : cases) {
        const auto picture = support::PatternPicture(c.width, c.height);
        const auto result = ImageTools::MaxResizeImage(picture, c.maxWidth, c.maxHeight);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Width(), c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(result->Height(), c.expectedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(result == picture, c.sameObject) << c.width << "x" << c.height;
    }
}

TEST(ImageToolsTest, CropTakesUnscaledPartAndLeavesOverflowTransparent) {
    const auto source = support::PatternPicture(50, 60);
    // The arguments are x, y, width and height. This part ends exactly at the source's last pixel:
    // 10 + 29 = 39 and 20 + 39 = 59.
    const auto inside = ImageTools::CropImage(source, 10, 20, 30, 40);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->Width(), 30);
    EXPECT_EQ(inside->Height(), 40);
    EXPECT_EQ(inside->PixelAt(0, 0), source->PixelAt(10, 20));
    EXPECT_EQ(inside->PixelAt(29, 39), source->PixelAt(39, 59));

    // From (40, 50) only 10 x 10 source pixels are left, so index 9 is the last one copied and
    // index 10 the first clear one.
    const auto overflowing = ImageTools::CropImage(source, 40, 50, 30, 40);
    ASSERT_TRUE(overflowing);
    EXPECT_EQ(overflowing->PixelAt(0, 0), source->PixelAt(40, 50));
    EXPECT_EQ(overflowing->PixelAt(9, 9), source->PixelAt(49, 59));
    EXPECT_EQ(overflowing->PixelAt(10, 0), kClear);
    EXPECT_EQ(overflowing->PixelAt(0, 10), kClear);

    // A negative start moves the source's origin inwards, to (5, 5) in the result.
    const auto beforeOrigin = ImageTools::CropImage(source, -5, -5, 10, 10);
    ASSERT_TRUE(beforeOrigin);
    EXPECT_EQ(beforeOrigin->PixelAt(4, 4), kClear);
    EXPECT_EQ(beforeOrigin->PixelAt(5, 5), source->PixelAt(0, 0));

    EXPECT_FALSE(ImageTools::CropImage(source, 0, 0, 0, 10)) << "an empty crop has no picture";
}

TEST(ImageToolsTest, DrawTextWritesOneUprightLineFromItsBaseline) {
    const auto black = support::SolidPicture(240, 80, kBlack);
    const auto result = ImageTools::DrawText(black, "Wood Lark", 24, 10, 50);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Width(), 240);
    EXPECT_EQ(result->Height(), 80);
    // The baseline is row 50, so the letters stand in the rows just above it. Rows 50 to 53 are in
    // neither check, which leaves room for soft edges; the text has no descenders, so anything
    // bright further down would be mirrored letters.
    EXPECT_GT(BrightPixels(result, 30, 50), 20) << "letters stand above the baseline";
    EXPECT_EQ(BrightPixels(result, 0, 20), 0);
    EXPECT_EQ(BrightPixels(result, 54, 80), 0) << "no upside-down letters below the baseline";
    EXPECT_EQ(result->PixelAt(5, 40), kBlack) << "nothing left of the start";
    EXPECT_EQ(BrightPixels(black, 0, 80), 0) << "the input is not changed";
}

TEST(ImageToolsTest, LoadImageGivesNoneForMissingFile) {
    EXPECT_FALSE(ImageTools::LoadImage("/nonexistent/sivarond/picture.png"));
}

TEST(ImageToolsTest, EveryOperationGivesNoneForNone) {
    // The compose calls matter most here: without a picture they must not return the bare frame.
    const std::vector<std::function<ImagePtr()>> operations{
        [] { return ImageTools::ResizeImage(nullptr, 10, 10); },
        [] { return ImageTools::MaxResizeImage(nullptr, 10, 10); },
        [] { return ImageTools::CropImage(nullptr, 0, 0, 10, 10); },
        [] { return ImageTools::ComposeWithOverlay(nullptr); },
        [] { return ImageTools::DrawText(nullptr, "x", 12, 0, 10); },
        [] { return ImageTools::ComposeWithOverlayAndText(nullptr, "x", 12, 0, 10); },
    };
    for (std::size_t i = 0; i < operations.size(); ++i) EXPECT_FALSE(operations[i]()) << i;
}

class ComposeTest : public testing::Test {
protected:
    // Runs even after a failed ASSERT, so a folder set by one test does not reach the next.
    void TearDown() override { platform::Files::OverrideResourcesFolder({}); }
    // 400 x 300 at 70 % is 280 x 210, placed at (220, 180).
    const ImagePtr picture = support::SolidPicture(400, 300, kRed);
};

TEST_F(ComposeTest, PictureShrinksIntoTheFramesWindowUnderTheFrame) {
    const auto frame = ImageTools::LoadImage(platform::Files::Resource(ImageTools::kOverlayFileName));
    ASSERT_TRUE(frame) << "the frame ships with the resources";
    const auto composed = ImageTools::ComposeWithOverlay(picture);
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->Width(), frame->Width());
    EXPECT_EQ(composed->Height(), frame->Height());
    EXPECT_EQ(composed->PixelAt(0, 0), frame->PixelAt(0, 0)) << "the frame is drawn over the picture";
    // The window starts at (220, 180), so the picture's last pixel is (499, 389). Column 501 lies
    // beyond it and must show the frame alone.
    EXPECT_EQ(composed->PixelAt(221, 181), kRed);
    EXPECT_EQ(composed->PixelAt(220 + 279, 180 + 209), kRed);
    EXPECT_EQ(composed->PixelAt(220 + 281, 180 + 100), frame->PixelAt(220 + 281, 180 + 100))
        << "the picture ends at 70 % of its width";

    const auto captioned = ImageTools::ComposeWithOverlayAndText(picture, "Wood Lark", 40, 230, 120);
    ASSERT_TRUE(captioned);
    EXPECT_EQ(captioned->Width(), frame->Width());
    EXPECT_EQ(captioned->PixelAt(221, 181), kRed);
    // The frame may have bright pixels of its own in these rows, so the caption has to add more
    // than 20 to the count without it.
    EXPECT_GT(BrightPixels(captioned, 90, 120), BrightPixels(composed, 90, 120) + 20);
}

TEST_F(ComposeTest, MissingFrameKeepsThePictureWhereTheFrameWouldPutIt) {
    const fs::path empty = fs::temp_directory_path() / ("sivarond-noframe-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    platform::Files::OverrideResourcesFolder(empty);

    const auto composed = ImageTools::ComposeWithOverlayAndText(picture, "Wood Lark", 40, 10, 60);
    fs::remove_all(empty);
    ASSERT_TRUE(composed);
    // Without a frame the canvas reaches just to the picture's far corner, 500 x 390, and (200,
    // 300), left of the picture, stays clear.
    EXPECT_EQ(composed->Width(), 220 + 280);
    EXPECT_EQ(composed->Height(), 180 + 210);
    EXPECT_EQ(composed->PixelAt(220, 180), kRed);
    EXPECT_EQ(composed->PixelAt(200, 300), kClear);
    EXPECT_GT(BrightPixels(composed, 30, 60), 20) << "the caption is still drawn";
}

}  // namespace

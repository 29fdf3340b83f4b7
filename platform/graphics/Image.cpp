/*
 * Holds a QImage that is either ready at construction or produced on first use. The factories
 * check their input and return null when it cannot give a picture; the ...WhenUsed ones store a
 * function in Deferred instead of pixels. Every reader of the picture goes through Native, which
 * runs that function once and keeps its result, so size, pixels and saving work alike for both
 * kinds.
 */
#include "platform/graphics/Image.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstring>
#include <mutex>
#include <vector>

namespace platform::graphics {

namespace {

QImage Read(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);  // honour the camera's orientation tag
    return reader.read();
}

}  // namespace

struct Image::Deferred {
    std::function<QImage()> make;
    std::once_flag decoded;
};

ImagePtr Image::FromFile(const std::filesystem::path& path) {
    QImage image = Read(QString::fromStdString(path.string()));
    if (image.isNull()) return nullptr;
    return std::make_shared<const Image>(image);
}

ImagePtr Image::FromFileWhenUsed(const std::filesystem::path& path) {
    const QString file = QString::fromStdString(path.string());
    // Reads no more than the file's first bytes.
    if (!QImageReader(file).canRead()) return nullptr;
    auto deferred = std::make_unique<Deferred>();
    // Only the path is captured: the file is opened again at first use, and its content at that
    // time decides the picture.
    deferred->make = [file] { return Read(file); };
    return std::make_shared<const Image>(std::move(deferred));
}

ImagePtr Image::FromPixels(int width, int height, const std::vector<Color>& pixels) {
    // The cast makes the multiplication run in size_t: 50000 × 50000 would overflow an int.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height) return nullptr;
    // This format stores the bytes in the order red, green, blue, alpha on any byte order, which
    // the writes below rely on.
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull()) return nullptr;
    for (int y = 0; y < height; ++y) {
        auto* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const Color& c = pixels[static_cast<std::size_t>(y) * width + x];
            row[4 * x] = c.red;
            row[4 * x + 1] = c.green;
            row[4 * x + 2] = c.blue;
            row[4 * x + 3] = c.alpha;
        }
    }
    return std::make_shared<const Image>(image);
}

// The bytes belong to this Image and are valid only while it lives. The layout is the QImage
// format number, which FromRawPixelsWhenUsed takes back. Calling this decodes a deferred picture.
Image::Pixels Image::RawPixels() const {
    const QImage& image = Native();
    return {image.width(), image.height(), static_cast<int>(image.bytesPerLine()),
            static_cast<std::uint32_t>(image.format()), image.constBits()};
}

ImagePtr Image::FromRawPixelsWhenUsed(const Pixels& pixels, Fetch fetch) {
    if (pixels.width <= 0 || pixels.height <= 0 || !fetch) return nullptr;
    if (pixels.layout <= QImage::Format_Invalid || pixels.layout >= QImage::NImageFormats) return nullptr;
    const auto format = static_cast<QImage::Format>(pixels.layout);
    // Those need a colour table, which raw pixels do not carry.
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8)
        return nullptr;
    const qint64 bits = QImage::toPixelFormat(format).bitsPerPixel();
    // Bits rounded up to whole bytes: 5 pixels of 24 bits are 120 bits, so 15 bytes. QImage pads
    // its own lines to a multiple of four, here 16, so a source with 15 bytes a line is copied
    // line by line.
    const qint64 minimum = (static_cast<qint64>(pixels.width) * bits + 7) / 8;
    if (pixels.bytesPerLine < minimum) return nullptr;
    auto deferred = std::make_unique<Deferred>();
    deferred->make = [width = pixels.width, height = pixels.height, bytesPerLine = pixels.bytesPerLine, format,
                      line = minimum, fetch = std::move(fetch)]() -> QImage {
        QImage image(width, height, format);
        if (image.isNull()) return {};
        const std::size_t length = static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(height);
        // With equal line lengths the bytes are fetched straight into the image, without a second
        // buffer.
        if (image.bytesPerLine() == bytesPerLine) return fetch(image.bits(), length) ? image : QImage();
        // Laid out with other line ends than this platform's: line by line.
        std::vector<std::uint8_t> bytes(length);
        if (!fetch(bytes.data(), length)) return {};
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), bytes.data() + static_cast<std::size_t>(y) * bytesPerLine,
                        static_cast<std::size_t>(line));
        // Only the pixel bytes of each line were copied, not its padding; that count fits the
        // lines of both sides, whichever is longer.
        return image;
    };
    return std::make_shared<const Image>(std::move(deferred));
}

// Copying a QImage shares its pixels until one of the copies is written to.
Image::Image(const QImage& image) : image_(std::make_unique<QImage>(image)) {}

Image::Image(std::unique_ptr<Deferred> deferred)
    : image_(std::make_unique<QImage>()), deferred_(std::move(deferred)) {}

Image::~Image() = default;

int Image::Width() const { return Native().width(); }

int Image::Height() const { return Native().height(); }

Color Image::PixelAt(int x, int y) const {
    const QImage& image = Native();
    // An empty picture has no valid position, so it gives the default colour, with alpha 0,
    // everywhere.
    if (!image.valid(x, y)) return {};
    const QColor c = image.pixelColor(x, y);
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())};
}

bool Image::SavePng(const std::filesystem::path& path) const {
    return Native().save(QString::fromStdString(path.string()), "PNG");
}

const QImage& Image::Native() const {
    // Threads that arrive during the first call wait for it, and then see the finished image. If
    // make throws, the flag stays unset and the next call tries again. A null result counts as
    // done and is not retried.
    if (deferred_) std::call_once(deferred_->decoded, [this] { *image_ = deferred_->make(); });
    return *image_;
}

}  // namespace platform::graphics

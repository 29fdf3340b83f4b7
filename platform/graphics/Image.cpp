#include "platform/graphics/Image.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <mutex>

namespace platform::graphics {

namespace {

QImage Read(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);  // honour the camera's orientation tag
    return reader.read();
}

}  // namespace

struct Image::Deferred {
    QString path;
    std::once_flag decoded;
};

ImagePtr Image::FromFile(const std::filesystem::path& path) {
    QImage image = Read(QString::fromStdString(path.string()));
    if (image.isNull()) return nullptr;
    return std::make_shared<const Image>(image);
}

ImagePtr Image::FromFileWhenUsed(const std::filesystem::path& path) {
    auto deferred = std::make_unique<Deferred>();
    deferred->path = QString::fromStdString(path.string());
    // Reads no more than the file's first bytes.
    if (!QImageReader(deferred->path).canRead()) return nullptr;
    return std::make_shared<const Image>(std::move(deferred));
}

ImagePtr Image::FromPixels(int width, int height, const std::vector<Color>& pixels) {
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height) return nullptr;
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

Image::Pixels Image::RawPixels() const {
    const QImage& image = Native();
    return {image.width(), image.height(), static_cast<int>(image.bytesPerLine()),
            static_cast<std::uint32_t>(image.format()), image.constBits()};
}

ImagePtr Image::FromRawPixels(const Pixels& pixels, std::shared_ptr<const void> keeper) {
    if (pixels.width <= 0 || pixels.height <= 0 || !pixels.bytes) return nullptr;
    if (pixels.layout <= QImage::Format_Invalid || pixels.layout >= QImage::NImageFormats) return nullptr;
    const auto format = static_cast<QImage::Format>(pixels.layout);
    // Those need a colour table, which raw pixels do not carry.
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8)
        return nullptr;
    const qint64 bits = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 minimum = (static_cast<qint64>(pixels.width) * bits + 7) / 8;
    // QImage reads whole 32-bit words of each line.
    if (pixels.bytesPerLine < minimum || pixels.bytesPerLine % 4 != 0 ||
        reinterpret_cast<std::uintptr_t>(pixels.bytes) % 4 != 0)
        return nullptr;
    auto* kept = new std::shared_ptr<const void>(std::move(keeper));
    const QImage image(
        pixels.bytes, pixels.width, pixels.height, pixels.bytesPerLine, format,
        [](void* info) { delete static_cast<std::shared_ptr<const void>*>(info); }, kept);
    return std::make_shared<const Image>(image);
}

Image::Image(const QImage& image) : image_(std::make_unique<QImage>(image)) {}

Image::Image(std::unique_ptr<Deferred> deferred)
    : image_(std::make_unique<QImage>()), deferred_(std::move(deferred)) {}

Image::~Image() = default;

int Image::Width() const { return Native().width(); }

int Image::Height() const { return Native().height(); }

Color Image::PixelAt(int x, int y) const {
    const QImage& image = Native();
    if (!image.valid(x, y)) return {};
    const QColor c = image.pixelColor(x, y);
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())};
}

bool Image::SavePng(const std::filesystem::path& path) const {
    return Native().save(QString::fromStdString(path.string()), "PNG");
}

const QImage& Image::Native() const {
    if (deferred_) std::call_once(deferred_->decoded, [this] { *image_ = Read(deferred_->path); });
    return *image_;
}

}  // namespace platform::graphics

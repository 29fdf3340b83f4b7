#include "platform/graphics/Image.h"

#include <QImage>
#include <QImageReader>
#include <QString>

namespace platform::graphics {

ImagePtr Image::FromFile(const std::filesystem::path& path) {
    QImageReader reader(QString::fromStdString(path.string()));
    reader.setAutoTransform(true);  // honour the camera's orientation tag
    QImage image = reader.read();
    if (image.isNull()) return nullptr;
    return std::make_shared<const Image>(image);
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

Image::Image(const QImage& image) : image_(std::make_unique<QImage>(image)) {}

Image::~Image() = default;

int Image::Width() const { return image_->width(); }

int Image::Height() const { return image_->height(); }

Color Image::PixelAt(int x, int y) const {
    if (!image_->valid(x, y)) return {};
    const QColor c = image_->pixelColor(x, y);
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())};
}

bool Image::SavePng(const std::filesystem::path& path) const {
    return image_->save(QString::fromStdString(path.string()), "PNG");
}

const QImage& Image::Native() const { return *image_; }

}  // namespace platform::graphics

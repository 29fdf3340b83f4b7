/*
 * Draws pictures, rectangles and text into an in-memory image through a QPainter. The constructor
 * makes the image and opens the painter on it; each drawing call first asks IsValid, which holds
 * while a painter exists. TakeImage closes the painter and hands the image out, so the canvas is
 * invalid from then on and later calls do nothing.
 */
#include "platform/graphics/Canvas.h"

#include "platform/graphics/QtColor.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace platform::graphics {

namespace {

// Rounds up, so 10.2 points give 11 pixels. The int maximum becomes 2147483648 as a float, one
// more than an int holds, which is why the comparison refuses equality too.
std::optional<int> PixelExtent(float points) {
    // Also rejects NaN, and sizes an int cannot hold.
    if (!(points > 0.0f) || points >= static_cast<float>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(std::ceil(points));
}

bool IsWhole(float v) { return std::floor(v) == v; }

// Reads each pixel as a 32-bit QRgb, so it fits only the four-byte ARGB format the constructor
// chooses. It stops at the first pixel that is not fully opaque.
bool IsOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255) return false;
    }
    return true;
}

}  // namespace

// The painter is declared after the image it paints on, so it is destroyed first.
struct Canvas::State {
    QImage image;
    std::optional<QPainter> painter;
};

Canvas::Canvas(float width, float height) : state_(std::make_unique<State>()) {
    const auto w = PixelExtent(width);
    const auto h = PixelExtent(height);
    // Leaving without a painter is what marks the canvas as invalid.
    if (!w || !h) return;
    state_->image = QImage(*w, *h, QImage::Format_ARGB32_Premultiplied);
    if (state_->image.isNull()) return;
    // A new QImage has uninitialised memory, so it must be cleared before anything is blended over
    // it.
    state_->image.fill(Qt::transparent);
    // The painter keeps the address of the image. State lives on the heap, so moving a Canvas does
    // not change that address.
    state_->painter.emplace(&state_->image);
    state_->painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                                    QPainter::TextAntialiasing);
    state_->painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    state_->painter->setOpacity(1.0);
}

Canvas::~Canvas() = default;
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;

// state_ is null in a canvas that has been moved from.
bool Canvas::IsValid() const { return state_ && state_->painter.has_value(); }

void Canvas::DrawImage(const Image& image, float x, float y, float width, float height) {
    if (!IsValid() || !(width > 0.0f) || !(height > 0.0f)) return;
    const QImage& source = image.Native();
    const QRectF target(x, y, width, height);
    // A 4000 × 3000 photo drawn at 200 × 150 is scaled first; a width of 200.5, or a picture
    // already of the target size, goes straight to the painter. The upper bound keeps the casts to
    // int in range.
    if (IsWhole(width) && IsWhole(height) && (source.width() != width || source.height() != height) &&
        width < 1e6f && height < 1e6f) {
        // Area-averaged scaling looks far better than the painter's bilinear
        // sampling when a large photo is shrunk to a thumbnail.
        const QImage scaled = source.scaled(static_cast<int>(width), static_cast<int>(height),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!scaled.isNull()) {
            state_->painter->drawImage(target.topLeft(), scaled);
            return;
        }
    }
    state_->painter->drawImage(target, source);
}

void Canvas::FillRect(float x, float y, float width, float height, Color color) {
    if (!IsValid()) return;
    state_->painter->fillRect(QRectF(x, y, width, height), ToQColor(color));
}

void Canvas::DrawText(std::string_view utf8, const std::string& fontName, int pixelSize, Color color, float x,
                      float y) {
    if (!IsValid()) return;
    QFont font(QString::fromStdString(fontName));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize > 0 ? pixelSize : kDefaultTextSize);
    QPainter& painter = *state_->painter;
    painter.setFont(font);
    painter.setPen(ToQColor(color));
    painter.setBrush(ToQColor(color));
    painter.drawText(QPointF(x, y), QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

ImagePtr Canvas::TakeImage() {
    if (!IsValid()) return nullptr;
    // The painter must let go of the image before the image is moved out and perhaps converted.
    state_->painter->end();
    state_->painter.reset();
    QImage image = std::exchange(state_->image, QImage());
    // Most pictures drawn here are photos scaled to fill the canvas: the alpha
    // byte of each pixel would be a quarter of what they hold.
    if (IsOpaque(image)) image.convertTo(QImage::Format_RGB888);
    return std::make_shared<const Image>(image);
}

}  // namespace platform::graphics

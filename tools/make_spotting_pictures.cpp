// Draws the spotting list's and spotting map's pictures into a folder
// (resources/): the map pin, the callout picture of an unknown bird, the
// list's placeholder picture and the rows' play button.
//   make_spotting_pictures <output folder>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <string>

namespace {

QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A small perching bird facing right, in a box of about 100 x 80 units.
QPainterPath BirdShape() {
    QPainterPath bird;
    bird.setFillRule(Qt::WindingFill);
    bird.addEllipse(QRectF(18, 28, 58, 38));  // body
    bird.addEllipse(QRectF(58, 14, 28, 28));  // head
    QPainterPath tail;
    tail.moveTo(24, 44);
    tail.lineTo(2, 30);
    tail.lineTo(8, 54);
    tail.closeSubpath();
    QPainterPath beak;
    beak.moveTo(84, 24);
    beak.lineTo(98, 30);
    beak.lineTo(84, 34);
    beak.closeSubpath();
    bird.addPath(tail);
    bird.addPath(beak);
    return bird;
}

void DrawBird(QPainter& p, const QRectF& box, const QColor& colour) {
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 100.0, box.height() / 80.0);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(BirdShape());
    // Legs.
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(44, 64), QPointF(42, 76));
    p.drawLine(QPointF(54, 64), QPointF(56, 76));
    p.restore();
}

// The map pin: its tip sits at the picture's centre (the map centres a pin's
// picture on the place), so the upper half holds the pin.
QImage Pin() {
    constexpr int kWidth = 30;
    constexpr int kHeight = 80;
    QImage image = Blank(kWidth, kHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double tipY = kHeight / 2.0;
    // Shadow on the ground.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(QPointF(kWidth / 2.0, tipY), 6, 2.5);
    // The drop.
    QPainterPath drop;
    const QPointF center(kWidth / 2.0, 14);
    const double radius = 12;
    drop.moveTo(kWidth / 2.0, tipY);
    drop.cubicTo(kWidth / 2.0 - 4, tipY - 10, center.x() - radius, center.y() + 8, center.x() - radius, center.y());
    drop.arcTo(QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius), 180, -180);
    drop.cubicTo(center.x() + radius, center.y() + 8, kWidth / 2.0 + 4, tipY - 10, kWidth / 2.0, tipY);
    QLinearGradient fill(0, 2, 0, tipY);
    fill.setColorAt(0, QColor(236, 96, 62));
    fill.setColorAt(1, QColor(190, 52, 30));
    p.setBrush(fill);
    p.setPen(QPen(QColor(140, 34, 18), 1.2));
    p.drawPath(drop);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(center, 7.5, 7.5);
    DrawBird(p, QRectF(center.x() - 6, center.y() - 4.5, 12, 9.6), QColor(190, 52, 30));
    return image;
}

// The callout's picture for a bird the catalogue does not know.
QImage CalloutBird() {
    constexpr int kSize = 90;
    QImage image = Blank(kSize, kSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(226, 232, 224));
    p.drawRoundedRect(QRectF(0, 0, kSize, kSize), 14, 14);
    DrawBird(p, QRectF(15, 20, 60, 48), QColor(150, 166, 154));
    return image;
}

// The list's picture of a spotting whose bird is not known yet; the bird
// pictures' proportions.
QImage Placeholder() {
    constexpr int kWidth = 194;
    constexpr int kHeight = 160;
    QImage image = Blank(kWidth, kHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, kHeight);
    back.setColorAt(0, QColor(232, 237, 228));
    back.setColorAt(1, QColor(214, 222, 210));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(0, 0, kWidth, kHeight), 18, 18);
    DrawBird(p, QRectF(34, 36, 110, 88), QColor(158, 174, 160));
    QFont font("DejaVu Sans");
    font.setBold(true);
    font.setPixelSize(46);
    p.setFont(font);
    p.setPen(QColor(110, 130, 114));
    p.drawText(QRectF(132, 8, 56, 60), Qt::AlignCenter, "?");
    return image;
}

// A row's play button.
QImage Play() {
    constexpr int kSize = 72;
    QImage image = Blank(kSize, kSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient fill(kSize * 0.4, kSize * 0.35, kSize * 0.7);
    fill.setColorAt(0, QColor(72, 150, 102));
    fill.setColorAt(1, QColor(36, 98, 62));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(3, 3, kSize - 6, kSize - 6));
    QPainterPath triangle;
    triangle.moveTo(kSize * 0.40, kSize * 0.28);
    triangle.lineTo(kSize * 0.74, kSize * 0.50);
    triangle.lineTo(kSize * 0.40, kSize * 0.72);
    triangle.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(triangle);
    return image;
}

bool Save(const QImage& image, const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    if (!image.save(QString::fromStdString(path))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_spotting_pictures <output folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);  // fonts for the placeholder's mark
    const std::string folder = argv[1];
    const bool ok = Save(Pin(), folder, "SpottingPin.png") && Save(CalloutBird(), folder, "SpottingCalloutBird.png") &&
                    Save(Placeholder(), folder, "SpottingPlaceholder.png") && Save(Play(), folder, "SpottingPlay.png");
    return ok ? 0 : 1;
}

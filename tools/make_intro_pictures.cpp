// Draws the start screen's placeholder pictures into a folder (resources/):
// the circle behind the record button's animation, the status text's
// background, the logo and the notification banner's type picture.
//   make_intro_pictures <output folder>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace {

QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Rings with tick marks, so that its turning shows.
QImage Circle() {
    constexpr int kSize = 440;
    QImage image = Blank(kSize, kSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(kSize / 2.0, kSize / 2.0);
    QRadialGradient glow(0, 0, kSize / 2.0);
    glow.setColorAt(0.0, QColor(120, 200, 140, 90));
    glow.setColorAt(1.0, QColor(40, 90, 60, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(0, 0), kSize / 2.0, kSize / 2.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(220, 240, 220, 220), 6));
    p.drawEllipse(QPointF(0, 0), 200, 200);
    p.setPen(QPen(QColor(220, 240, 220, 140), 3));
    p.drawEllipse(QPointF(0, 0), 160, 160);
    for (int i = 0; i < 60; ++i) {
        const double angle = i * 2 * std::numbers::pi / 60;
        const double inner = i % 5 == 0 ? 170 : 182;
        p.setPen(QPen(QColor(220, 240, 220, i % 5 == 0 ? 230 : 150), i % 5 == 0 ? 5 : 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(inner * std::cos(angle), inner * std::sin(angle)),
                   QPointF(192 * std::cos(angle), 192 * std::sin(angle)));
    }
    // One bright mark at the top.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 90));
    p.drawEllipse(QPointF(0, -200), 12, 12);
    return image;
}

QImage StatusBackground() {
    QImage image = Blank(560, 88);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 90), 2));
    p.setBrush(QColor(10, 40, 25, 170));
    p.drawRoundedRect(QRectF(1, 1, 558, 86), 40, 40);
    return image;
}

QPainterPath Bird(double scale) {
    QPainterPath bird;
    bird.moveTo(10, 58);
    bird.cubicTo(22, 40, 40, 34, 52, 38);
    bird.cubicTo(60, 24, 72, 18, 82, 22);
    bird.lineTo(92, 20);
    bird.lineTo(84, 30);
    bird.cubicTo(86, 50, 72, 66, 50, 70);
    bird.lineTo(34, 86);
    bird.lineTo(36, 70);
    bird.cubicTo(26, 68, 16, 64, 10, 58);
    bird.closeSubpath();
    QTransform t;
    t.scale(scale, scale);
    return t.map(bird);
}

QImage Logo() {
    QImage image = Blank(192, 192);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255), 6));
    p.setBrush(QColor(46, 125, 80));
    p.drawEllipse(QRectF(4, 4, 184, 184));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.translate(36, 40);
    p.drawPath(Bird(1.2));
    return image;
}

QImage Notification() {
    QImage image = Blank(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 90));
    p.drawEllipse(QRectF(2, 2, 60, 60));
    p.setBrush(QColor(40, 60, 40));
    p.drawEllipse(QPointF(32, 18), 5, 5);
    p.drawRoundedRect(QRectF(27, 28, 10, 24), 4, 4);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const struct {
        const char* name;
        QImage image;
    } pictures[] = {{"IntroCircle.png", Circle()},
                    {"IntroStatusBackground.png", StatusBackground()},
                    {"IntroLogo.png", Logo()},
                    {"IntroNotification.png", Notification()}};
    for (const auto& picture : pictures) {
        const std::string path = folder + "/" + picture.name;
        if (!picture.image.save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

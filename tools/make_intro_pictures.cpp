// Draws the start screen's pictures into a folder (resources/): the circle
// behind the record button, the 12 frames it shows while recording, the
// status text's background, the logo, the banner button's picture and one
// picture per kind of banner message.
//   make_intro_pictures <output folder>
#include <QColor>
#include <QConicalGradient>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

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


// One frame of the recording animation: the circle's rings, a bright arc that
// goes once round in 12 frames with a fading tail, and sound waves that leave
// the middle and fade as they reach the ring.
QImage RecordingFrame(int index) {
    constexpr int kSize = 440;
    constexpr int kFrames = 12;
    QImage image = Blank(kSize, kSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(kSize / 2.0, kSize / 2.0);
    QRadialGradient glow(0, 0, kSize / 2.0);
    glow.setColorAt(0.0, QColor(230, 90, 70, 110));
    glow.setColorAt(0.7, QColor(150, 50, 40, 40));
    glow.setColorAt(1.0, QColor(90, 30, 20, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(0, 0), kSize / 2.0, kSize / 2.0);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 235, 225, 120), 6));
    p.drawEllipse(QPointF(0, 0), 200, 200);
    // Waves: three rings a third of a cycle apart, growing from 110 to 190.
    for (int wave = 0; wave < 3; ++wave) {
        const double phase = std::fmod(index / double(kFrames) + wave / 3.0, 1.0);
        const double radius = 110 + 80 * phase;
        p.setPen(QPen(QColor(255, 240, 230, int(200 * (1.0 - phase))), 4));
        p.drawEllipse(QPointF(0, 0), radius, radius);
    }
    // The arc and its tail, clockwise from the top; Qt's angles run
    // anticlockwise from three o'clock in sixteenths of a degree.
    const QRectF ring(-200, -200, 400, 400);
    const double head = 90.0 - index * 360.0 / kFrames;
    QConicalGradient tail(0, 0, head);
    tail.setColorAt(0.0, QColor(255, 214, 90, 255));
    tail.setColorAt(0.2, QColor(255, 214, 90, 0));
    tail.setColorAt(1.0, QColor(255, 214, 90, 0));
    p.setPen(QPen(QBrush(tail), 10, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(ring, int(head * 16), int(72 * 16));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 90));
    const double angle = head * std::numbers::pi / 180.0;
    p.drawEllipse(QPointF(200 * std::cos(angle), -200 * std::sin(angle)), 12, 12);
    return image;
}

// The banner's type pictures: a round badge with a symbol drawn in it.
QImage Badge(QColor colour, const std::function<void(QPainter&)>& symbol) {
    QImage image = Blank(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(2, 2, 60, 60));
    p.setBrush(QColor(255, 255, 255));
    p.setPen(QPen(QColor(255, 255, 255), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    symbol(p);
    return image;
}

// "i": a plain message.
QImage InfoBadge() {
    return Badge(QColor(46, 125, 180), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(32, 18), 5, 5);
        p.drawRoundedRect(QRectF(27, 28, 10, 24), 4, 4);
    });
}

// A note: new songs or news.
QImage NewsBadge() {
    return Badge(QColor(46, 140, 80), [](QPainter& p) {
        p.drawLine(QPointF(38, 16), QPointF(38, 42));
        p.drawLine(QPointF(38, 16), QPointF(48, 22));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(31, 44), 8, 6);
    });
}

// "!": something the user should know.
QImage WarningBadge() {
    return Badge(QColor(214, 120, 30), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(27, 12, 10, 28), 4, 4);
        p.drawEllipse(QPointF(32, 49), 5, 5);
    });
}

// A star: an offer.
QImage OfferBadge() {
    return Badge(QColor(196, 60, 110), [](QPainter& p) {
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 == 0 ? 20 : 8.5;
            const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            const QPointF point(32 + radius * std::cos(angle), 33 + radius * std::sin(angle));
            if (i == 0)
                star.moveTo(point);
            else
                star.lineTo(point);
        }
        star.closeSubpath();
        p.setPen(Qt::NoPen);
        p.drawPath(star);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    struct Picture {
        std::string name;
        QImage image;
    };
    std::vector<Picture> pictures = {{"IntroCircle.png", Circle()},
                                     {"IntroStatusBackground.png", StatusBackground()},
                                     {"IntroLogo.png", Logo()},
                                     {"IntroNotification.png", Notification()},
                                     {"notification-info.png", InfoBadge()},
                                     {"notification-news.png", NewsBadge()},
                                     {"notification-warning.png", WarningBadge()},
                                     {"notification-offer.png", OfferBadge()}};
    // IntroRecording01.png ... IntroRecording12.png
    for (int index = 0; index < 12; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "IntroRecording%02d.png", index + 1);
        pictures.push_back({name, RecordingFrame(index)});
    }
    for (const auto& picture : pictures) {
        const std::string path = folder + "/" + picture.name;
        if (!picture.image.save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// Draws the pictures of the profile, introduction, about and information
// screens into a folder (resources/info/): the e-mail status marks and one
// illustration per page, all at twice the size they are shown.
//   make_info_pictures <output folder>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>

namespace {

// Every illustration is painted on a canvas of this size, with (0, 0) at the top left. Card takes
// its size from these constants, but nearly all other positions are literal pixels, so changing
// the numbers here would resize the card and leave its content where it was.
constexpr int kWidth = 560;   // illustrations: 280 × 200 points
constexpr int kHeight = 400;

// The palette is also repeated below as plain numbers wherever a translucent variant is needed:
// 21, 48, 31 with an alpha is kDeep, 255, 248, 225 is kCream and 255, 214, 90 is kYellow. A change
// here has to be carried over to those.
const QColor kCream(255, 248, 225);
const QColor kYellow(255, 214, 90);
const QColor kLeaf(120, 200, 140);
const QColor kDeep(21, 48, 31);
const QColor kRed(217, 58, 43);

QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it has to be cleared before anything translucent is
    // blended onto it.
    image.fill(Qt::transparent);
    return image;
}

// A perching songbird facing right, about 100 × 80 at scale 1.
QPainterPath Bird(double scale) {
    // The outline runs from the tail along the back to the beak tip at (98, 16) and returns along
    // the belly. Scaling is about (0, 0), not about the bird's middle, so a larger scale also
    // moves the bird right and down from its origin.
    QPainterPath bird;
    bird.moveTo(6, 52);
    bird.cubicTo(18, 34, 38, 28, 52, 32);
    bird.cubicTo(58, 16, 72, 10, 84, 14);
    bird.lineTo(98, 16);
    bird.lineTo(86, 24);
    bird.cubicTo(90, 46, 76, 64, 52, 68);
    bird.lineTo(34, 84);
    bird.lineTo(36, 66);
    bird.cubicTo(24, 64, 12, 60, 6, 52);
    bird.closeSubpath();
    QTransform t;
    t.scale(scale, scale);
    return t.map(bird);
}

// `at` is the origin of the bird's own coordinates, not its centre. The painter is saved and
// restored, so a caller's pen, brush and position survive the call.
void DrawBird(QPainter& p, QPointF at, double scale, const QColor& body, bool withEye = true) {
    p.save();
    p.translate(at);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(Bird(scale));
    if (withEye) {
        p.setBrush(kDeep);
        // Bird scales the path and not the painter, so the eye must be scaled by hand to stay in
        // the head. At scale 1.6 it lies at (128, 35.2) with a radius of 5.12.
        p.drawEllipse(QPointF(80 * scale, 22 * scale), 3.2 * scale, 3.2 * scale);
    }
    p.restore();
}

// The soft card every illustration sits on.
void Card(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, kHeight);
    fill.setColorAt(0, QColor(62, 128, 88));
    fill.setColorAt(1, QColor(30, 76, 50));
    p.setPen(QPen(QColor(255, 255, 255, 60), 3));
    p.setBrush(fill);
    // The outline is 3 wide and centred on the edge, so it reaches 1.5 outwards. The inset of 2
    // keeps it from being cut off at the image border.
    p.drawRoundedRect(QRectF(2, 2, kWidth - 4, kHeight - 4), 36, 36);
    // The highlight is centred at (168, 100) and fades out at a radius of 336. It is painted
    // through the same rounded rectangle, so no light spills past the card's corners.
    QRadialGradient glow(kWidth * 0.3, kHeight * 0.25, kWidth * 0.6);
    glow.setColorAt(0, QColor(255, 255, 255, 40));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRoundedRect(QRectF(2, 2, kWidth - 4, kHeight - 4), 36, 36);
}

void Branch(QPainter& p, QPointF from, QPointF to) {
    p.setPen(QPen(QColor(120, 84, 52), 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    p.setPen(Qt::NoPen);
    p.setBrush(kLeaf);
    for (double t : {0.25, 0.55, 0.8}) {
        // The leaves sit at fixed fractions of the line, whatever its length. From (30, 300) to
        // (300, 250), the first is at (97.5, 287.5).
        const QPointF at = from + (to - from) * t;
        p.save();
        p.translate(at);
        // With y pointing down, a negative angle turns the leaf upwards. The ellipse starts at x =
        // 0, so its end stays on the branch, and the save and restore around it keep the rotations
        // from adding up.
        p.rotate(-35);
        p.drawEllipse(QRectF(0, -10, 38, 20));
        p.restore();
    }
}

// Arcs spreading to the right of `at`, as sound.
void Song(QPainter& p, QPointF at, int arcs, const QColor& colour) {
    // Radii grow 26, 50, 74 while alpha falls 230, 185, 140. Six arcs are the limit of this
    // formula, as a seventh would need an alpha of -40.
    for (int i = 0; i < arcs; ++i) {
        const double r = 26 + i * 24;
        QColor c = colour;
        c.setAlpha(230 - i * 45);
        p.setPen(QPen(c, 8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at -40 and spanning 80 centres the arc on the right-hand side.
        p.drawArc(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
    }
}

void Phone(QPainter& p, const QRectF& frame) {
    p.setPen(QPen(kCream, 6));
    p.setBrush(QColor(11, 31, 20));
    p.drawRoundedRect(frame, 26, 26);
    // The margins take 28 off the width and 68 off the height, so the frame must be larger than
    // that. A 140 × 260 frame gives a 112 × 192 screen, whose circles have radii of 42.56 and
    // 22.4. Both depend on the width alone, which suits an upright phone.
    const QRectF screen = frame.adjusted(14, 34, -14, -34);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(36, 87, 58));
    p.drawRoundedRect(screen, 8, 8);
    // The turning circle and the record button of the start screen.
    const QPointF centre = screen.center();
    p.setPen(QPen(QColor(220, 240, 220, 200), 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, screen.width() * 0.38, screen.width() * 0.38);
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(kRed);
    p.drawEllipse(centre, screen.width() * 0.2, screen.width() * 0.2);
}

QImage IntroRecord() {
    QImage image = Blank(kWidth, kHeight);
    QPainter p(&image);
    Card(p);
    Branch(p, QPointF(30, 300), QPointF(300, 250));
    DrawBird(p, QPointF(88, 150), 1.6, kCream);
    // The arcs start at the beak: its tip (98, 16) at scale 1.6, moved by (88, 150), lands at
    // about (245, 176). Moving or resizing the bird means moving this point too.
    Song(p, QPointF(250, 178), 3, kYellow);
    Phone(p, QRectF(380, 70, 140, 260));
    return image;
}

QImage IntroResult() {
    QImage image = Blank(kWidth, kHeight);
    QPainter p(&image);
    Card(p);
    // A result card: the recognised bird, then two more candidates with their match.
    const QRectF card(60, 40, 440, 320);
    p.setPen(Qt::NoPen);
    p.setBrush(kCream);
    p.drawRoundedRect(card, 24, 24);
    p.setBrush(QColor(62, 128, 88));
    p.drawEllipse(QRectF(90, 64, 110, 110));
    DrawBird(p, QPointF(111, 90), 0.7, kCream);
    p.setBrush(kDeep);
    p.drawRoundedRect(QRectF(224, 86, 210, 22), 11, 11);
    p.setBrush(QColor(21, 48, 31, 120));
    p.drawRoundedRect(QRectF(224, 122, 150, 16), 8, 8);
    // Match values from 0 to 1, used as fractions of the 320-wide track: 0.92 fills 294.4 pixels
    // and 0.18 fills 57.6. The rows start at y = 200, 250 and 300, so the last one ends at 330,
    // inside the card.
    const double values[] = {0.92, 0.41, 0.18};
    for (int i = 0; i < 3; ++i) {
        const double y = 200 + i * 50;
        p.setBrush(QColor(21, 48, 31, i == 0 ? 255 : 110));
        p.drawEllipse(QRectF(96, y, 30, 30));
        p.setBrush(QColor(21, 48, 31, 40));
        p.drawRoundedRect(QRectF(144, y + 7, 320, 16), 8, 8);
        p.setBrush(i == 0 ? QColor(46, 125, 80) : QColor(120, 160, 130));
        p.drawRoundedRect(QRectF(144, y + 7, 320 * values[i], 16), 8, 8);
    }
    // The check of the recognised bird.
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(176, 76), 22, 22);
    p.setPen(QPen(kDeep, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(165, 76), QPointF(173, 85), QPointF(188, 67)}));
    return image;
}

// `tip` is the point at the bottom, so a pin marks exactly the position it is given. Two mirrored
// curves rise from it to 2.1 times `size`. At size 26 the pin is 54.6 high, with the centre of its
// hole 37.7 above the tip.
void Pin(QPainter& p, QPointF tip, double size, const QColor& colour) {
    QPainterPath pin;
    pin.moveTo(tip);
    pin.cubicTo(tip + QPointF(-size * 0.9, -size * 1.1), tip + QPointF(-size * 0.9, -size * 2.1),
                tip + QPointF(0, -size * 2.1));
    pin.cubicTo(tip + QPointF(size * 0.9, -size * 2.1), tip + QPointF(size * 0.9, -size * 1.1), tip);
    p.setPen(QPen(kDeep, 3));
    p.setBrush(colour);
    p.drawPath(pin);
    p.setBrush(kCream);
    p.drawEllipse(tip + QPointF(0, -size * 1.45), size * 0.32, size * 0.32);
}

QImage IntroSpottings() {
    QImage image = Blank(kWidth, kHeight);
    QPainter p(&image);
    Card(p);
    // A map: meadow, a river and a path, with pins where birds were heard.
    const QRectF map(40, 40, 300, 320);
    QPainterPath clip;
    clip.addRoundedRect(map, 22, 22);
    p.save();
    // The river and the path run right up to the map's edges, and their thick round ends would
    // stick out without this clip. It has to be lifted before the pins and the list, because the
    // list lies wholly outside the map and would vanish.
    p.setClipPath(clip);
    p.fillRect(map, QColor(206, 228, 190));
    QPainterPath river;
    river.moveTo(40, 120);
    river.cubicTo(140, 80, 180, 220, 340, 180);
    p.setPen(QPen(QColor(120, 180, 220), 26, Qt::SolidLine, Qt::RoundCap));
    // Card leaves its glow set as the brush, and drawPath fills even an open curve. Clearing the
    // brush here serves both the river and the path.
    p.setBrush(Qt::NoBrush);
    p.drawPath(river);
    QPainterPath path;
    path.moveTo(90, 360);
    path.cubicTo(120, 260, 260, 300, 300, 40);
    p.setPen(QPen(QColor(240, 226, 190), 12, Qt::DashLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 170, 110));
    for (QPointF tree : {QPointF(80, 220), QPointF(110, 260), QPointF(250, 110), QPointF(290, 300)})
        p.drawEllipse(tree, 20, 20);
    p.restore();
    Pin(p, QPointF(150, 250), 26, kRed);
    Pin(p, QPointF(260, 160), 26, kYellow);
    Pin(p, QPointF(210, 330), 26, kYellow);
    // The list beside it.
    for (int i = 0; i < 4; ++i) {
        // Rows are 58 high and 74 apart, so they start at 60, 134, 208 and 282, and the last ends
        // at 340.
        const QRectF row(360, 60 + i * 74, 160, 58);
        p.setPen(Qt::NoPen);
        p.setBrush(kCream);
        p.drawRoundedRect(row, 12, 12);
        p.setBrush(QColor(62, 128, 88));
        p.drawEllipse(QRectF(row.left() + 10, row.top() + 10, 38, 38));
        p.setBrush(kDeep);
        p.drawRoundedRect(QRectF(row.left() + 58, row.top() + 14, 86, 12), 6, 6);
        p.setBrush(QColor(21, 48, 31, 100));
        p.drawRoundedRect(QRectF(row.left() + 58, row.top() + 34, 60, 10), 5, 5);
    }
    return image;
}

QImage AboutApp() {
    QImage image = Blank(kWidth, kHeight);
    QPainter p(&image);
    Card(p);
    // The logo's bird in its circle, singing to both sides.
    const QPointF centre(kWidth / 2.0, kHeight / 2.0);
    p.setPen(QPen(Qt::white, 8));
    p.setBrush(QColor(46, 125, 80));
    p.drawEllipse(centre, 120, 120);
    // The offset centres the bird by eye, since its origin is a corner: at scale 1.9 it spans
    // roughly x = 195 to 370 inside a circle that spans 160 to 400.
    DrawBird(p, centre + QPointF(-96, -72), 1.9, Qt::white, false);
    for (int side : {-1, 1}) {
        for (int i = 0; i < 3; ++i) {
            // The radii are 150, 180 and 210. The last exceeds half the picture's height, but an
            // arc of 30 degrees either side of the horizontal reaches only 105 up and down, so it
            // still fits.
            const double r = 150 + i * 30;
            QColor c = kYellow;
            c.setAlpha(220 - i * 60);
            p.setPen(QPen(c, 8, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // The right-hand arcs run from -30 to 30 degrees and the left-hand ones from 150 to
            // 210, which mirrors them.
            const int start = side > 0 ? -30 * 16 : 150 * 16;
            p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), start, 60 * 16);
        }
    }
    return image;
}

// A small rounded box with a symbol drawn by `symbol` inside.
void Tile(QPainter& p, const QRectF& box, const std::function<void(QPainter&, const QRectF&)>& symbol) {
    p.setPen(Qt::NoPen);
    p.setBrush(kCream);
    p.drawRoundedRect(box, 16, 16);
    p.save();
    symbol(p, box.adjusted(18, 18, -18, -18));
    p.restore();
}

QImage AboutLocal() {
    QImage image = Blank(kWidth, kHeight);
    QPainter p(&image);
    Card(p);
    // A computer in the middle, with the stand-ins around it.
    const QRectF display(170, 120, 220, 140);
    const QRectF tiles[] = {QRectF(40, 40, 96, 96), QRectF(424, 40, 96, 96), QRectF(40, 264, 96, 96),
                            QRectF(424, 264, 96, 96)};
    p.setPen(QPen(QColor(255, 248, 225, 150), 4, Qt::DashLine, Qt::RoundCap));
    // These lines run from centre to centre and must come first: the opaque display and tiles
    // painted later hide their ends, leaving only the stretches between.
    for (const auto& t : tiles) p.drawLine(display.center(), t.center());
    p.setPen(QPen(kCream, 6));
    p.setBrush(QColor(11, 31, 20));
    p.drawRoundedRect(display, 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(kCream);
    p.drawRect(QRectF(265, 262, 30, 26));
    p.drawRoundedRect(QRectF(220, 286, 120, 12), 6, 6);
    DrawBird(p, QPointF(228, 148), 1.0, kCream, false);
    // Microphone.
    Tile(p, tiles[0], [](QPainter& q, const QRectF& r) {
        q.setPen(Qt::NoPen);
        q.setBrush(kDeep);
        q.drawRoundedRect(QRectF(r.center().x() - 12, r.top(), 24, 38), 12, 12);
        q.setPen(QPen(kDeep, 5, Qt::SolidLine, Qt::RoundCap));
        q.setBrush(Qt::NoBrush);
        // The lower half of a circle forms the holder. Its lowest point is at top + 52, exactly
        // where the stand begins.
        q.drawArc(QRectF(r.center().x() - 22, r.top() + 8, 44, 44), 180 * 16, 180 * 16);
        q.drawLine(QPointF(r.center().x(), r.top() + 52), QPointF(r.center().x(), r.bottom()));
    });
    // Position.
    Tile(p, tiles[1], [](QPainter& q, const QRectF& r) { Pin(q, QPointF(r.center().x(), r.bottom()), 26, kRed); });
    // The recognition service.
    Tile(p, tiles[2], [](QPainter& q, const QRectF& r) {
        q.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            q.setBrush(i == 1 ? QColor(46, 125, 80) : kDeep);
            // Three bars of 16 at steps of 21 end at 58, just within the 60 available.
            q.drawRoundedRect(QRectF(r.left(), r.top() + i * 21, r.width(), 16), 5, 5);
            q.setBrush(kYellow);
            q.drawEllipse(QPointF(r.right() - 10, r.top() + i * 21 + 8), 4, 4);
        }
    });
    // Sharing and web pages.
    Tile(p, tiles[3], [](QPainter& q, const QRectF& r) {
        q.setPen(QPen(kDeep, 5));
        q.setBrush(Qt::NoBrush);
        // The width also serves as the vertical radius, so the globe needs a square box.
        q.drawEllipse(r.center(), r.width() / 2, r.width() / 2);
        q.drawEllipse(r.center(), r.width() / 5, r.width() / 2);
        q.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    });
    return image;
}

// A sonogram of a short song with a magnifying glass over one phrase.
QImage SearchInfo() {
    QImage image = Blank(kWidth, kHeight);
    QPainter p(&image);
    Card(p);
    const QRectF plot(40, 60, 480, 280);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(11, 31, 20, 200));
    p.drawRoundedRect(plot, 18, 18);
    p.save();
    p.setClipRect(plot.adjusted(6, 6, -6, -6));
    // Four-second steps of the sending.
    p.setPen(QPen(QColor(255, 255, 255, 50), 2, Qt::DashLine));
    // Lines fall at x = 120, 200, 280, 360 and 440. The window drawn further down runs from 200 to
    // 440 and so covers exactly three steps; keep the two aligned.
    for (int i = 1; i < 6; ++i) p.drawLine(QPointF(40 + i * 80, 70), QPointF(40 + i * 80, 330));
    // Phrases of three falling notes, each a little lower than the one before.
    for (int phrase = 0; phrase < 5; ++phrase) {
        const double x0 = 62 + phrase * 92;
        for (int n = 0; n < 3; ++n) {
            const double x = x0 + n * 20;
            // Within a phrase each note starts 16 lower than the last, while whole phrases
            // alternate between two heights: the first starts at 130, the second at 154 and the
            // third at 130 again.
            const double top = 130 + phrase % 2 * 24 + n * 16;
            QColor c = kYellow;
            c.setAlpha(255 - n * 40);
            p.setPen(QPen(c, 7, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(x, top), QPointF(x + 12, top + 56));
        }
        p.setPen(QPen(QColor(255, 214, 90, 90), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x0 - 4, 270), QPointF(x0 + 56, 270));
    }
    p.restore();
    // The window the service is sent.
    p.setPen(QPen(kCream, 5));
    p.setBrush(QColor(255, 248, 225, 30));
    p.drawRoundedRect(QRectF(200, 80, 240, 240), 14, 14);
    // Magnifier.
    p.setPen(QPen(kCream, 12, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QPointF(350, 170), 56, 56);
    // The handle starts just outside the lens: at 45 degrees the rim of radius 56 is at about
    // (389.6, 209.6).
    p.drawLine(QPointF(392, 212), QPointF(440, 262));
    return image;
}

// A bird in a tree, the phone held up towards it from a little way off.
QImage TutorialTips() {
    QImage image = Blank(kWidth, kHeight);
    QPainter p(&image);
    Card(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 84, 52));
    // The tree is layered from back to front: the trunk's top at y = 200 disappears under the
    // crown, which reaches down to 230, and the bird goes on last.
    p.drawRoundedRect(QRectF(110, 200, 26, 170), 10, 10);
    p.setBrush(QColor(90, 170, 110));
    p.drawEllipse(QPointF(123, 150), 92, 80);
    p.setBrush(QColor(110, 190, 128));
    p.drawEllipse(QPointF(100, 130), 50, 42);
    DrawBird(p, QPointF(98, 100), 0.9, kCream);
    Song(p, QPointF(196, 130), 2, kYellow);
    // Distance marker.
    p.setPen(QPen(QColor(255, 248, 225, 170), 4, Qt::DashLine, Qt::RoundCap));
    p.drawLine(QPointF(240, 330), QPointF(400, 330));
    p.setPen(Qt::NoPen);
    p.setBrush(kCream);
    p.drawEllipse(QPointF(240, 330), 7, 7);
    p.drawEllipse(QPointF(400, 330), 7, 7);
    Phone(p, QRectF(380, 90, 120, 210));
    return image;
}

// A folder with a lock: what the app keeps on the computer.
QImage InfoData() {
    QImage image = Blank(kWidth, kHeight);
    QPainter p(&image);
    Card(p);
    QPainterPath folder;
    folder.moveTo(120, 110);
    folder.lineTo(220, 110);
    folder.lineTo(246, 136);
    folder.lineTo(440, 136);
    folder.lineTo(440, 320);
    folder.lineTo(120, 320);
    folder.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kYellow);
    p.drawPath(folder);
    p.setBrush(QColor(255, 228, 140));
    p.drawRoundedRect(QRectF(120, 160, 320, 160), 10, 10);
    // Papers in it: the settings, the spottings and the recordings.
    p.setBrush(kCream);
    // Both papers end at y = 154, just above the folder's front at 160, so they can be drawn after
    // it and still look tucked in.
    p.drawRoundedRect(QRectF(150, 84, 110, 70), 8, 8);
    p.drawRoundedRect(QRectF(290, 74, 110, 80), 8, 8);
    p.setPen(QPen(kDeep, 4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(166, 102 + i * 14), QPointF(240, 102 + i * 14));
    p.drawPolyline(QPolygonF({QPointF(304, 112), QPointF(318, 96), QPointF(332, 124), QPointF(346, 92),
                              QPointF(360, 118), QPointF(374, 104), QPointF(386, 112)}));
    // The lock.
    p.setPen(QPen(kDeep, 10));
    p.setBrush(Qt::NoBrush);
    // The half circle ends at y = 218 on both sides, where the two straight pieces take over.
    // Those run to 228, and the body, which starts at 226 and is painted afterwards, hides their
    // ends.
    p.drawArc(QRectF(254, 188, 52, 60), 0, 180 * 16);
    p.drawLine(QPointF(254, 218), QPointF(254, 228));
    p.drawLine(QPointF(306, 218), QPointF(306, 228));
    p.setPen(Qt::NoPen);
    p.setBrush(kDeep);
    p.drawRoundedRect(QRectF(240, 226, 80, 62), 10, 10);
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(280, 250), 8, 8);
    p.drawRect(QRectF(277, 252, 6, 18));
    return image;
}

// The e-mail field's mark: a grey dash while the address is not acceptable,
// a green tick once it is (or the field is empty).
QImage StatusMark(bool acceptable) {
    QImage image = Blank(56, 56);
    QPainter p(&image);
    // Card is not used here, so antialiasing has to be turned on separately.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(acceptable ? QColor(46, 160, 90) : QColor(255, 255, 255, 40));
    p.drawEllipse(QRectF(3, 3, 50, 50));
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (acceptable)
        p.drawPolyline(QPolygonF({QPointF(16, 29), QPointF(24, 37), QPointF(40, 19)}));
    else
        p.drawLine(QPointF(18, 28), QPointF(38, 28));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // All the pictures are drawn before the first is written. There is no QGuiApplication, which
    // painting on a QImage allows as long as no text is drawn; adding text would require one.
    const struct {
        const char* name;
        QImage image;
    } pictures[] = {
        {"IntroRecord.png", IntroRecord()},     {"IntroResult.png", IntroResult()},
        {"IntroSpottings.png", IntroSpottings()}, {"AboutApp.png", AboutApp()},
        {"AboutLocal.png", AboutLocal()},       {"SearchInfo.png", SearchInfo()},
        {"TutorialTips.png", TutorialTips()},   {"InfoData.png", InfoData()},
        {"StatusInvalid.png", StatusMark(false)}, {"StatusValid.png", StatusMark(true)},
    };
    for (const auto& picture : pictures) {
        const std::string path = folder + "/" + picture.name;
        // The file format follows from the .png ending. The folder must already exist, as save
        // does not create it. The first failure ends the run with 1, leaving the files written so
        // far in place, while wrong usage gives 2.
        if (!picture.image.save(QString::fromStdString(path))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

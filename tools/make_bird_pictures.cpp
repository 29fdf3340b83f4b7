// Draws the sample catalogue's bird pictures (388 x 320 PNG illustrations).
//   make_bird_pictures <resources folder> [bird key ...]
// Reads <resources>/Birds.json and writes, for every bird (or the named ones),
// the first file named in its Images, drawn from the colours and shape traits in
// its Drawing member. Drawing is deterministic, so a rerun rebuilds identical files.
#include "tools/CatalogueFiles.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Turns a bird's JSON record into a finished PNG. Picture draws the bird alone on a large
// transparent layer, measures the pixels it covers, paints the scenery, then places the shrunken
// bird so that its feet, waterline or middle meet the setting. DrawBird returns those contact
// points in its own unit scale, and PerchY has to agree with the heights DrawPerch paints. One
// Random per bird serves bird, background, perch and water in that order, so an extra draw early
// on changes everything after it. Open water goes on last because it must cover the submerged part
// of the bird.
constexpr int kWidth = 388;
constexpr int kHeight = 320;
// At scale 2 these 1000 pixels span 500 units, from -250 to 250 around the origin. Whatever a
// large Size, neck or tail pushes beyond that is cut off before the bounds are measured.
constexpr int kLayer = 1000;       // bird layer, drawn at twice the unit scale
constexpr double kLayerScale = 2;
constexpr double kMargin = 10;

// The whole state is one 64-bit number and the arithmetic is spelled out here, because the
// standard library's distributions may give different values from one implementation to another.
class Random {
public:
    explicit Random(const std::string& seed) {
        state_ = 1469598103934665603ULL;
        // Folds each byte in by xor and multiply, so the order of the characters matters and
        // similar keys start far apart. The unsigned char keeps bytes above 127 from being
        // sign-extended.
        for (unsigned char c : seed) state_ = (state_ ^ c) * 1099511628211ULL;
    }
    double Uniform(double low, double high) {
        // The state only moves on by a fixed odd step; the shifts and multiplications below
        // scramble a copy of it, so the scrambled value must not be written back.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        // Keeps the top 53 bits, which a double holds exactly, and divides by 2 to the power 53.
        // That gives a fraction from 0 up to but not including 1, which is then stretched over low
        // to high.
        return low + (high - low) * (z >> 11) * (1.0 / 9007199254740992.0);
    }

private:
    std::uint64_t state_;
};

// The traits a picture is drawn from; colours the data leaves out stay absent.
struct Look {
    // Only a reference, so the JSON object has to outlive the Look. Picture keeps it in a local
    // for that reason.
    const json& data;
    // An absent member gives nullopt, which callers use to leave out a marking altogether. A
    // member that is present but not a string throws, and that ends the run through main's catch.
    std::optional<QColor> Colour(const char* name) const {
        if (!data.contains(name)) return std::nullopt;
        return QColor(QString::fromStdString(data[name].get<std::string>()));
    }
    QColor Colour(const char* name, QColor fallback) const { return Colour(name).value_or(fallback); }
    double Number(const char* name, double fallback) const { return data.value(name, fallback); }
    bool Flag(const char* name) const { return data.value(name, false); }
    std::string Setting() const { return data.value("Setting", "branch"); }
};

// Derives the line from the fill, so light and dark parts both get a matching edge: darker(230)
// divides the brightness by 2.3, and alpha 200 lets a little of the fill show through.
QPen Outline(const QColor& fill, double width = 1.6) {
    QColor line = fill.darker(230);
    line.setAlpha(200);
    return QPen(line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Leaves its pen and brush set on the painter. Code that strokes a path afterwards must set its
// own pen, and clear the brush if the path should stay hollow.
void Fill(QPainter& p, const QPainterPath& path, const QColor& colour, bool outline = true) {
    p.setPen(outline ? Outline(colour) : Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

QPainterPath Ellipse(QPointF centre, double rx, double ry) {
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

// Where the finished bird layer meets its setting.
struct Anchors {
    QPointF foot;       // lowest point of the toes
    QPointF waterline;  // where the water cuts a swimming bird
    QPointF centre;
};

// The bird, facing right, centred on the origin in unit scale.
Anchors DrawBird(QPainter& p, const Look& look, Random& random) {
    const double s = look.Number("Size", 1.0);
    const bool owl = look.Flag("Owl");
    const std::string setting = look.Setting();
    const bool swimming = setting == "water";
    const bool flying = setting == "sky";
    const double rx = (owl ? 44 : swimming ? 70 : 58) * s;
    const double ry = (owl ? 58 : swimming ? 36 : 38) * s;
    // Degrees, where a negative angle lifts the head end because y points down. Owl wins over
    // Upright, and Upright over swimming; a plain swimmer lies level.
    const double angle = owl ? -8 : look.Flag("Upright") ? -38 : swimming ? 0 : -14;

    const QColor back = look.Colour("Back", QColor("#806040"));
    const QColor belly = look.Colour("Belly", back.lighter(140));
    // The fallbacks form a chain: a bird with only Back gets a head of that colour, a slightly
    // darker wing, and a tail that copies the wing.
    const QColor head = look.Colour("Head", back);
    const QColor wing = look.Colour("Wing", back.darker(115));
    const QColor tail = look.Colour("Tail", wing);
    const QColor bill = look.Colour("Bill", QColor("#303030"));
    const QColor leg = look.Colour("Leg", QColor("#6b5a4a"));

    QTransform body;
    body.rotate(angle);
    // Converts a point on the tilted body into upright unit coordinates. Legs, neck and head use
    // it to find where they attach while staying upright themselves.
    const auto at = [&body](double x, double y) { return body.map(QPointF(x, y)); };

    // Legs first, so the body covers where they join.
    const double legLength = 26 * s * look.Number("LegLength", 1.0);
    // With default traits ry is 38 and the tilt -14, so the underside lands at about (9.2, 36.9)
    // and the 26 unit leg puts the foot at y 62.9.
    QPointF foot = at(0, ry) + QPointF(0, legLength);
    if (!swimming && !flying) {
        p.setPen(QPen(leg, std::max(2.5, 4 * s), Qt::SolidLine, Qt::RoundCap));
        for (double dx : {-7 * s, 7 * s}) {
            const QPointF hip = at(rx * 0.05 + dx, ry * 0.7);
            // Both ankles take the foot's y, not one measured from their own hip, so the feet
            // stand level although the tilted body puts the hips at different heights.
            const QPointF ankle(hip.x() + dx * 0.3, foot.y());
            p.drawLine(hip, ankle);
            p.setPen(QPen(leg, std::max(2.0, 3 * s), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(ankle, ankle + QPointF(12 * s, 1));
            p.drawLine(ankle, ankle + QPointF(7 * s, 3 * s));
            p.drawLine(ankle, ankle + QPointF(-8 * s, 1));
        }
        // The middle toe ends 3 * s below the ankle. Moving the anchor down by the same amount
        // makes it the lowest point of the bird, 65.9 in the default case.
        foot += QPointF(0, 3 * s);
    }

    p.save();
    // The true combines the tilt with the painter's present transform. Replacing it would lose the
    // shift to the middle of the layer and the double scale.
    p.setTransform(body, true);

    // Tail from the rump, backwards and down (or cocked up).
    {
        const double length = 55 * s * look.Number("TailLength", 1.0);
        const double tilt = look.Flag("TailCocked") ? -70 : owl ? 60 : swimming ? -15 : 22;
        QTransform t;
        t.translate(-rx * 0.8, ry * 0.05);
        // Turning by 180 makes local x run away from the head, so the shape below can be written
        // as length along x and half-width along y.
        t.rotate(180 + tilt);
        const double base = 13 * s, tip = (look.Flag("TailForked") ? 13 : 17) * s;
        QPainterPath path;
        path.moveTo(t.map(QPointF(0, -base)));
        path.lineTo(t.map(QPointF(length, -tip)));
        if (look.Flag("TailForked")) {
            // A forked tail gets a notch at 60 percent of its length and a second prong slightly
            // longer than the first; otherwise a shallow curve closes the end.
            path.lineTo(t.map(QPointF(length * 0.6, 0)));
            path.lineTo(t.map(QPointF(length * 1.05, tip * 0.9)));
        } else {
            path.quadTo(t.map(QPointF(length * 1.08, 0)), t.map(QPointF(length, tip)));
        }
        path.lineTo(t.map(QPointF(0, base)));
        path.closeSubpath();
        Fill(p, path, tail);
        p.setPen(QPen(tail.darker(140), 1));
        for (double f : {-0.4, 0.0, 0.4})
            p.drawLine(t.map(QPointF(length * 0.2, tip * f * 0.5)), t.map(QPointF(length * 0.9, tip * f)));
    }

    // Body with its belly, breast and markings.
    const QPainterPath bodyPath = Ellipse({0, 0}, rx, ry);
    Fill(p, bodyPath, back);
    // Intersecting with the body keeps the patch inside the outline, however far its own ellipse
    // reaches. The vent and bib below work the same way.
    const QPainterPath bellyPath = bodyPath.intersected(Ellipse({rx * 0.2, ry * 0.62}, rx * 0.98, ry * 0.8));
    Fill(p, bellyPath, belly, false);
    if (auto vent = look.Colour("Vent")) Fill(p, bodyPath.intersected(Ellipse({-rx * 0.8, ry * 0.55}, rx * 0.3, ry * 0.35)), *vent, false);
    if (auto bib = look.Colour("Bib")) Fill(p, bodyPath.intersected(Ellipse({rx * 0.7, ry * 0.1}, rx * 0.42, ry * 0.62)), *bib, false);
    {
        p.save();
        // The marks are scattered over a rectangle larger than the belly, and this clip trims
        // them. The surrounding save and restore keep it from cutting the wing, which is drawn
        // next.
        p.setClipPath(bellyPath);
        const QColor mark = look.Colour("Spots", back.darker(160));
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        // Speckled, Streaked and Barred are separate tests, so a bird may have several. The first
        // two use random values, 92 for the spots and 60 for the streaks; the bars use none.
        if (look.Flag("Speckled")) {
            for (int i = 0; i < 46; ++i)
                p.drawEllipse(QPointF(random.Uniform(-rx * 0.6, rx), random.Uniform(0, ry)), 2.6 * s, 3.2 * s);
        }
        if (look.Flag("Streaked")) {
            p.setPen(QPen(mark, 2.2 * s, Qt::SolidLine, Qt::RoundCap));
            for (int i = 0; i < 30; ++i) {
                const QPointF c(random.Uniform(-rx * 0.6, rx), random.Uniform(0, ry));
                p.drawLine(c, c + QPointF(-2 * s, 7 * s));
            }
        }
        if (look.Flag("Barred")) {
            p.setPen(QPen(mark, 1.6 * s));
            // With ry 38 and s 1 the lines start at y -38, -32 and so on up to 34, thirteen in
            // all, each dropping 4 units from tail to breast.
            for (double y = -ry; y < ry; y += 6 * s) p.drawLine(QPointF(-rx, y), QPointF(rx, y + 4 * s));
        }
        p.restore();
    }
    // Belly, vent and bib were filled without an outline and covered the inner half of the body's
    // edge, so the edge is drawn again on top.
    p.setPen(Outline(back));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bodyPath);

    // Folded wing over the body; long-winged birds reach past the tail.
    {
        // WingLength 1 gives 0.95 of rx, about 55 of 58 units, so the tip stays within the body.
        // At 1.5 the factor is 1.225 and the tip reaches 71, well past the rump.
        const double reach = rx * (0.95 + 0.55 * (look.Number("WingLength", 1.0) - 1));
        QPainterPath path;
        path.moveTo(rx * 0.45, -ry * 0.45);
        path.cubicTo(QPointF(rx * 0.1, -ry * 0.85), QPointF(-reach * 0.7, -ry * 0.55), QPointF(-reach, ry * 0.25));
        path.cubicTo(QPointF(-reach * 0.5, ry * 0.45), QPointF(rx * 0.2, ry * 0.4), QPointF(rx * 0.45, -ry * 0.45));
        Fill(p, path, wing);
        if (auto bar = look.Colour("Bar")) {
            p.save();
            // Lets the wing bar be a plain thick line from above the wing to below it; the clip
            // gives it the wing's edges.
            p.setClipPath(path);
            p.setPen(QPen(*bar, 6 * s));
            p.drawLine(QPointF(-rx * 0.05, -ry), QPointF(-rx * 0.3, ry));
            p.restore();
        }
        p.setPen(QPen(wing.darker(150), 1.3));
        // Four feather lines at 35, 50, 65 and 80 percent of the reach, so they spread out with a
        // longer wing.
        for (int i = 0; i < 4; ++i) {
            const double x = -reach * (0.35 + 0.15 * i);
            p.drawLine(QPointF(x, -ry * 0.1), QPointF(x - 14 * s, ry * 0.25));
        }
    }
    // Ends the tilt, so head and bill stay level whatever the posture. It also brings back the
    // empty brush from before the body was drawn; with the wing's brush still set, the curved neck
    // path would be filled instead of just stroked.
    p.restore();

    // Neck and head.
    const double hr = (owl ? 36 : 24 + 3 * (1 - std::min(s, 1.3))) * s;
    const double neckLength = look.Number("NeckLength", 0.0);
    const QPointF neckBase = at(rx * 0.72, -ry * 0.5);
    QPointF centre = neckBase + QPointF(hr * 0.25, -hr * 0.45);
    if (owl) centre = at(rx * 0.15, -ry * 0.95) + QPointF(0, -hr * 0.45);
    if (neckLength > 0) {
        // A neck length above 0 replaces the head position worked out before, so this has to come
        // before anything placed relative to centre.
        centre = neckBase + QPointF(10 * s * neckLength, -55 * s * neckLength);
        QPainterPath neck;
        neck.moveTo(neckBase);
        neck.cubicTo(neckBase + QPointF(30 * s * neckLength, -15 * s * neckLength),
                     centre + QPointF(-35 * s * neckLength, 20 * s), centre);
        const QColor neckColour = look.Colour("Neck", swimming && look.Colour("Collar") ? head : belly);
        // The neck is a thick stroke, not a filled shape. A darker stroke 3 units wider goes down
        // first, and the second one leaves 1.5 units of it showing on each side as an outline.
        p.setPen(QPen(Outline(neckColour).color(), hr * 1.05 + 3, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(neck);
        p.setPen(QPen(neckColour, hr * 1.05, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(neck);
    }
    if (auto collar = look.Colour("Collar")) {
        p.setPen(QPen(*collar, 5 * s, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + QPointF(-hr * 0.75, hr * 0.55), centre + QPointF(-hr * 0.1, hr * 0.95));
    }

    if (look.Flag("Crest")) {
        const QColor crest = look.Colour("Cap", look.Colour("Stripe", head.darker(125)));
        QPainterPath path;
        // Long-necked or long-legged birds get plumes swept back almost level; others get short
        // spikes that rise as far as they go back.
        const bool plume = neckLength > 0 || look.Number("LegLength", 1.0) > 1.2;
        for (int i = 0; i < 3; ++i) {
            const QPointF root = centre + QPointF(-hr * (0.2 + 0.25 * i), -hr * (0.85 - 0.15 * i));
            const QPointF tip = root + (plume ? QPointF(-hr * 1.3, -hr * 0.2 + i * 3) : QPointF(-hr * 0.7, -hr * 0.7 + i * 6));
            path.moveTo(root + QPointF(6, 0));
            path.lineTo(tip);
            path.lineTo(root - QPointF(6, -4));
            path.closeSubpath();
        }
        // Painted before the head, so that the head's disc covers the roots of the tufts.
        Fill(p, path, crest);
    }
    if (auto ruff = look.Colour("Ruff")) Fill(p, Ellipse(centre + QPointF(-hr * 0.25, hr * 0.35), hr * 0.85, hr * 0.7), *ruff);

    const QPainterPath headPath = Ellipse(centre, hr, hr);
    Fill(p, headPath, head);
    // Offsets and radii are given in terms of the head radius and cut to the head's disc. A colour
    // missing from the data simply skips the patch.
    const auto patch = [&](const char* name, QPointF offset, double prx, double pry) {
        if (auto colour = look.Colour(name)) Fill(p, headPath.intersected(Ellipse(centre + offset, prx, pry)), *colour, false);
    };
    // Order matters, since later patches cover earlier ones. Cap comes down to 0.25 hr above the
    // centre and Face goes up to 0.8 hr above it, so on a bird with both, Face wins where they
    // overlap.
    patch("Cap", {0, -hr * 0.95}, hr * 1.05, hr * 0.7);
    patch("Nape", {-hr * 0.9, -hr * 0.05}, hr * 0.35, hr * 0.3);
    patch("Face", {hr * 0.2, 0}, hr * 0.8, hr * 0.8);
    patch("Cheek", {-hr * 0.05, hr * 0.3}, hr * 0.55, hr * 0.38);
    patch("Bib", {hr * 0.45, hr * 0.85}, hr * 0.45, hr * 0.4);
    patch("Mask", {hr * 0.85, -hr * 0.05}, hr * 0.38, hr * 0.33);
    if (auto edge = look.Colour("CapEdge")) {
        p.setPen(QPen(*edge, 2.5 * s));
        p.setBrush(Qt::NoBrush);
        p.save();
        p.setClipPath(headPath);
        // Same centre and radii as the Cap patch, so the line follows its rim; change the two
        // together.
        p.drawEllipse(centre + QPointF(0, -hr * 0.95), hr * 1.05, hr * 0.7);
        p.restore();
    }
    if (auto stripe = look.Colour("Stripe")) {
        p.save();
        p.setClipPath(headPath);
        p.setPen(QPen(*stripe, hr * 0.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + QPointF(hr, -hr * 0.1), centre + QPointF(-hr, 0));
        p.restore();
    }
    if (auto brow = look.Colour("Brow")) {
        p.setPen(QPen(*brow, hr * 0.13, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + QPointF(hr * 0.75, -hr * 0.38), centre + QPointF(-hr * 0.45, -hr * 0.32));
    }
    // Redrawn for the same reason as the body's outline: the patches have painted over its inner
    // half.
    p.setPen(Outline(head));
    p.setBrush(Qt::NoBrush);
    p.drawPath(headPath);

    // Bill: from the front of the head, or tucked under the face of an owl.
    {
        const double length = 19 * s * look.Number("BillLength", 1.0);
        const double depth = 7 * s * look.Number("BillDepth", 1.0);
        // A positive BillCurve moves the tip down: at 1 with the default length of 19 it drops 9.5
        // units. Zero leaves the tip level with the root.
        const double curve = look.Number("BillCurve", 0.0) * length * 0.5;
        QPointF root = centre + QPointF(hr * 0.92, hr * 0.1);
        QTransform t;
        t.translate(root.x(), root.y());
        if (owl) {
            // Moves the root back into the face and turns the bill 70 degrees, so it points mostly
            // downwards. The order counts: after the rotation, the shift would run along the
            // turned axes.
            t.translate(-hr * 0.5, hr * 0.1);
            t.rotate(70);
        }
        QPainterPath path;
        path.moveTo(t.map(QPointF(-2, -depth)));
        // Flat is tested before Hook, so a bird with both gets the flat bill. Each shape starts 2
        // units behind the root, inside the head, so no gap shows at the join.
        if (look.Flag("Flat")) {
            path.cubicTo(t.map(QPointF(length * 0.5, -depth * 0.8)), t.map(QPointF(length, -depth * 0.6)),
                         t.map(QPointF(length, 0)));
            path.cubicTo(t.map(QPointF(length, depth * 0.5)), t.map(QPointF(length * 0.5, depth * 0.5)),
                         t.map(QPointF(-2, depth * 0.6)));
        } else if (look.Flag("Hook")) {
            path.quadTo(t.map(QPointF(length * 0.9, -depth)), t.map(QPointF(length, depth * 0.9)));
            path.quadTo(t.map(QPointF(length * 0.7, depth * 0.2)), t.map(QPointF(-2, depth * 0.8)));
        } else {
            path.quadTo(t.map(QPointF(length * 0.6, -depth * 0.6 + curve * 0.3)), t.map(QPointF(length, curve)));
            path.quadTo(t.map(QPointF(length * 0.6, depth * 0.4 + curve * 0.5)), t.map(QPointF(-2, depth)));
        }
        path.closeSubpath();
        Fill(p, path, bill);
        if (auto tip = look.Colour("BillTip")) {
            p.save();
            p.setClipPath(path);
            Fill(p, Ellipse(t.map(QPointF(length, 0)), length * 0.3, depth * 2), *tip, false);
            p.restore();
        }
        p.setPen(QPen(bill.darker(170), 1.1));
        p.drawLine(t.map(QPointF(0, depth * 0.15)), t.map(QPointF(length * 0.75, depth * 0.15 + curve * 0.6)));
    }

    // Eye(s): an owl looks half towards us.
    {
        const double r = (owl ? 0.27 : 0.17) * hr;
        const QColor iris = look.Colour("Iris", QColor("#1a1410"));
        const auto eye = [&](QPointF c) {
            if (auto ring = look.Colour("Ring")) Fill(p, Ellipse(c, r * 1.45, r * 1.45), *ring, false);
            Fill(p, Ellipse(c, r, r), iris, false);
            // A pupil is added only where it would stand out. The default iris has a lightness of
            // 21, so it stays one dark disc.
            if (iris.lightness() > 60) Fill(p, Ellipse(c, r * 0.5, r * 0.5), QColor("#0c0c0c"), false);
            Fill(p, Ellipse(c + QPointF(r * 0.35, -r * 0.35), r * 0.3, r * 0.3), QColor(255, 255, 255, 230), false);
            p.setPen(QPen(QColor(0, 0, 0, 140), 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, r, r);
        };
        if (owl) {
            eye(centre + QPointF(-hr * 0.05, -hr * 0.12));
            eye(centre + QPointF(hr * 0.55, -hr * 0.12));
        } else {
            eye(centre + QPointF(hr * 0.38, -hr * 0.12));
        }
    }

    // The waterline lies 0.3 of ry below the body's centre, 10.8 units for a swimmer of size 1,
    // which leaves the greater part of the body above the water.
    return {foot, QPointF(0, ry * 0.3), QPointF(0, 0)};
}

void DrawBackground(QPainter& p, const std::string& setting, Random& random) {
    const bool wet = setting == "water" || setting == "shallows" || setting == "stream";
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, setting == "sky" ? QColor("#7fb2e0") : QColor("#b9d7ec"));
    sky.setColorAt(1, wet ? QColor("#dfeef2") : QColor("#eef4e2"));
    p.fillRect(QRectF(0, 0, kWidth, kHeight), sky);
    p.setPen(Qt::NoPen);
    if (setting == "sky") {
        for (int i = 0; i < 5; ++i) {
            const QPointF c(random.Uniform(0, kWidth), random.Uniform(30, kHeight - 30));
            for (int j = 0; j < 4; ++j) {
                p.setBrush(QColor(255, 255, 255, 150));
                p.drawEllipse(c + QPointF(j * 22 - 33, (j % 2) * -10), 28, 18);
            }
        }
        // Nothing grows in the sky, so foliage and bark are skipped and their random values are
        // never drawn.
        return;
    }
    // Soft foliage behind, darker for woodland.
    const int blobs = setting == "trunk" ? 26 : 16;
    for (int i = 0; i < blobs; ++i) {
        QColor green = QColor::fromHsv(int(random.Uniform(75, 125)), int(random.Uniform(70, 150)), int(random.Uniform(120, 200)));
        green.setAlpha(90);
        p.setBrush(green);
        const double r = random.Uniform(25, 70);
        // Centres stop at y 160 in wet settings and 230 elsewhere, which keeps most of the foliage
        // above the water or ground.
        p.drawEllipse(QPointF(random.Uniform(-20, kWidth + 20), random.Uniform(-20, wet ? 160 : 230)), r, r * 0.8);
    }
    if (setting == "trunk") {
        QLinearGradient bark(165, 0, 255, 0);
        bark.setColorAt(0, QColor("#5a4332"));
        bark.setColorAt(0.5, QColor("#7d624a"));
        bark.setColorAt(1, QColor("#4a3628"));
        p.setBrush(bark);
        p.drawRect(QRectF(165, 0, 90, kHeight));
        p.setPen(QPen(QColor("#3a2a1e"), 2));
        for (int i = 0; i < 22; ++i) {
            const double x = random.Uniform(170, 250), y = random.Uniform(0, kHeight);
            p.drawLine(QPointF(x, y), QPointF(x + random.Uniform(-3, 3), y + random.Uniform(15, 40)));
        }
        p.setPen(Qt::NoPen);
    }
}

// Top line of the sloping branch: 258 at the left edge, about 231 at the right. DrawPerch and
// PerchY both use it, so bird and branch move together.
double BranchTop(double x) { return 258 - 0.07 * x; }

// Paints what stands behind the bird's feet. Sky, trunk, water, shallows and unknown settings
// match no case here and add nothing.
void DrawPerch(QPainter& p, const std::string& setting, Random& random) {
    if (setting == "branch" || setting == "stream") {
        if (setting == "stream") {
            p.fillRect(QRectF(0, 270, kWidth, kHeight - 270), QColor("#5c93b0"));
            p.setPen(QPen(QColor(255, 255, 255, 120), 2));
            for (int i = 0; i < 10; ++i) {
                const double x = random.Uniform(0, kWidth), y = random.Uniform(280, 315);
                p.drawLine(QPointF(x, y), QPointF(x + 30, y));
            }
        }
        QPainterPath branch;
        branch.moveTo(-5, BranchTop(-5));
        // The extra 5 here makes the painted edge sink below BranchTop towards the right, by about
        // 2.5 in the middle of the picture. The 2 that PerchY adds roughly follows that.
        branch.lineTo(kWidth + 5, BranchTop(kWidth + 5) + 5);
        branch.lineTo(kWidth + 5, BranchTop(kWidth + 5) + 13);
        branch.lineTo(-5, BranchTop(-5) + 20);
        branch.closeSubpath();
        Fill(p, branch, QColor("#6e4f35"));
        p.setPen(QPen(QColor("#4e3624"), 1.2));
        for (int i = 0; i < 14; ++i) {
            const double x = random.Uniform(0, kWidth);
            p.drawLine(QPointF(x, BranchTop(x) + 5), QPointF(x + 18, BranchTop(x + 18) + 7));
        }
        QPainterPath twig;
        twig.moveTo(330, BranchTop(330) + 2);
        twig.quadTo(350, 210, 372, 196);
        p.setPen(QPen(QColor("#6e4f35"), 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(twig);
        for (QPointF leaf : {QPointF(372, 194), QPointF(352, 214), QPointF(40, 243), QPointF(70, 236)}) {
            QPainterPath l = Ellipse(leaf, 13, 6);
            Fill(p, l, QColor("#5f9a45"));
        }
    } else if (setting == "ground") {
        p.fillRect(QRectF(0, 262, kWidth, kHeight - 262), QColor("#7aa65a"));
        p.setPen(QPen(QColor("#4f7d38"), 1.5));
        for (int i = 0; i < 70; ++i) {
            const double x = random.Uniform(0, kWidth), y = random.Uniform(262, kHeight);
            p.drawLine(QPointF(x, y), QPointF(x + random.Uniform(-3, 3), y - random.Uniform(5, 12)));
        }
    } else if (setting == "reeds") {
        for (int i = 0; i < 9; ++i) {
            const double x = 20 + i * 44 + random.Uniform(-8, 8);
            p.setPen(QPen(QColor("#8a9a4a"), 5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(x, kHeight), QPointF(x + random.Uniform(-12, 12), random.Uniform(30, 120)));
        }
        p.setPen(QPen(QColor("#7a8a3a"), 7, Qt::SolidLine, Qt::RoundCap));
        // The leaning stem that carries the bird. PerchY repeats its end points in its formula for
        // reeds, so the two have to change together.
        p.drawLine(QPointF(100, kHeight), QPointF(300, 200));
    }
}

// Height in picture pixels at which the toes rest for a given x. On the ground it is 10 below the
// grass line and in shallows 23 below the water's surface, so those feet sink in a little.
double PerchY(const std::string& setting, double x) {
    if (setting == "branch" || setting == "stream") return BranchTop(x) + 2;
    if (setting == "ground") return 272;
    if (setting == "shallows") return 285;
    if (setting == "reeds") return 200 + (300 - x) * 120.0 / 200 + 2;
    return 270;  // trunk: the bird grips the bark low down
}

// The colours are partly transparent, so the part of the bird under the surface still shows
// faintly. It therefore has to run after the bird is drawn.
void DrawWater(QPainter& p, double top, Random& random) {
    QLinearGradient water(0, top, 0, kHeight);
    water.setColorAt(0, QColor(92, 147, 176, 215));
    water.setColorAt(1, QColor(60, 110, 140, 235));
    p.fillRect(QRectF(0, top, kWidth, kHeight - top), water);
    p.setPen(QPen(QColor(255, 255, 255, 140), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 14; ++i) {
        const double x = random.Uniform(0, kWidth), y = random.Uniform(top + 6, kHeight - 4);
        p.drawLine(QPointF(x, y), QPointF(x + random.Uniform(15, 40), y));
    }
}

// Throws if Key is missing. Without a Drawing member the bird is drawn from the default colours
// and shape on a branch.
QImage Picture(const json& bird) {
    const std::string key = bird.at("Key");
    const json drawing = bird.value("Drawing", json::object());
    const Look look{drawing};
    const std::string setting = look.Setting();
    Random random(key);

    QImage layer(kLayer, kLayer, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    Anchors anchors;
    {
        // The block ends this painter before the layer's pixels are read and before the layer
        // serves as a source image.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(kLayer / 2.0, kLayer / 2.0);
        p.scale(kLayerScale, kLayerScale);
        anchors = DrawBird(p, look, random);
    }
    // Bounds of what was drawn, in unit scale around the origin.
    int left = kLayer, top = kLayer, right = -1, bottom = -1;
    for (int y = 0; y < kLayer; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < kLayer; ++x) {
            // Skips almost invisible edge pixels, which would otherwise widen the bounds and push
            // the bird off centre.
            if (qAlpha(row[x]) < 8) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    const auto unit = [](int v) { return (v - kLayer / 2.0) / kLayerScale; };
    // The 1 is added because right and bottom name the last covered pixel, while the rectangle has
    // to end on its far side. Pixel 620, for instance, converts to 60 units.
    const QRectF bounds(QPointF(unit(left), unit(top)), QPointF(unit(right + 1), unit(bottom + 1)));

    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    DrawBackground(p, setting, random);
    DrawPerch(p, setting, random);

    // Scale down only when the bird would not fit; place it on its perch, water or sky.
    const double waterTop = setting == "water" ? 228 : 262;
    // Starting from 1 means small birds are never enlarged, so sizes stay comparable between
    // pictures. A bird 500 units wide gets 368 / 500, or 0.736.
    double scale = std::min(1.0, (kWidth - 2 * kMargin) / bounds.width());
    QPointF offset;
    if (setting == "sky") {
        scale = std::min(scale, (kHeight - 2 * kMargin) / bounds.height());
        offset = QPointF(kWidth / 2.0, kHeight / 2.0) - bounds.center() * scale;
    } else {
        const QPointF anchor = setting == "water" ? anchors.waterline : anchors.foot;
        const double room = (setting == "water" ? waterTop : PerchY(setting, kWidth / 2.0)) - kMargin;
        // Room is the height between the top margin and the contact line, 236.4 on a branch. The
        // lower limit of 1 avoids dividing by zero or a negative height.
        scale = std::min(scale, room / std::max(1.0, anchor.y() - bounds.top()));
        // Chooses the anchor's x so that the whole bird, not its foot, is centred. With the bounds
        // centred at 5, the foot at 9 and scale 1, the foot goes to 198; the perch height is then
        // taken there because the branch slopes.
        const double x = kWidth / 2.0 - (bounds.center().x() - anchor.x()) * scale;
        const double y = setting == "water" ? waterTop : PerchY(setting, x);
        offset = QPointF(x, y) - anchor * scale;
    }
    const QRectF target(offset + bounds.topLeft() * scale, bounds.size() * scale);
    // Measured in layer pixels, while target is in picture pixels. Even at scale 1 the bird is
    // halved here, which smooths its edges.
    const QRectF source(left, top, right + 1 - left, bottom + 1 - top);
    p.drawImage(target, layer, source);
    if (setting == "water" || setting == "shallows") DrawWater(p, waterTop, random);
    // The painter has to let go of the picture before it is converted and returned.
    p.end();
    // The background covers every pixel, so dropping the alpha channel loses nothing.
    return picture.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: %s <resources folder> [bird key ...]\n"
                             "Redraws the pictures named in <resources folder>/Birds.json, e.g.\n"
                             "  build/<dir>/bin/make_bird_pictures resources\n", argv[0]);
        // Asking for help counts as success, a missing folder as a usage error with code 2.
        return argc < 2 ? 2 : 0;
    }
    // Qt picks its platform plugin while the application object is built, so this has to come
    // first. The offscreen plugin lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        const fs::path resources = argv[1];
        // Empty when no keys are given. The check on argc above guarantees that argv + 2 is not
        // past the end of the range.
        const std::set<std::string> only(argv + 2, argv + argc);
        tools::ForEachCatalogueFile(resources, only, "Images", [](const json& bird, const fs::path& target) {
            // QImage reports a failed save only through its return value, so it is turned into an
            // exception here, and the path is printed only once the file is written.
            if (!Picture(bird).save(QString::fromStdString(target.string()), "PNG"))
                throw std::runtime_error("cannot write " + target.string());
            std::printf("%s\n", target.string().c_str());
        });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_bird_pictures: %s\n", error.what());
        return 1;
    }
    return 0;
}

// Draws the single-spotting screen's pictures into a folder (resources/): the
// description's background, the pencil sign, the candidate rows' separator
// line and the picture shown when no bird was recognised.
//   make_my_spotting_pictures <output folder>
#include <QColor>
#include <QFont>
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

// A white card; the screen shows it faint at rest and opaque while editing.
QImage NoteBackground() {
    QImage image = Blank(576, 200);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(1, 1, 574, 198), 24, 24);
    return image;
}

QImage Pencil() {
    QImage image = Blank(40, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(20, 20);
    p.rotate(-45);
    p.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
    p.setBrush(QColor(255, 210, 74));
    p.drawRect(QRectF(-9, -4, 18, 8));
    p.setBrush(QColor(240, 150, 150));
    p.drawRect(QRectF(9, -4, 5, 8));
    QPainterPath tip;
    tip.moveTo(-9, -4);
    tip.lineTo(-16, 0);
    tip.lineTo(-9, 4);
    tip.closeSubpath();
    p.setBrush(QColor(240, 225, 190));
    p.drawPath(tip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(-15, 0), 1.5, 1.5);
    return image;
}

// Fades out towards both ends.
QImage Line() {
    QImage image = Blank(576, 2);
    QPainter p(&image);
    QLinearGradient fade(0, 0, 576, 0);
    fade.setColorAt(0.0, QColor(255, 255, 255, 0));
    fade.setColorAt(0.15, QColor(255, 255, 255, 110));
    fade.setColorAt(0.85, QColor(255, 255, 255, 110));
    fade.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), fade);
    return image;
}

// A perched bird's outline with a question mark, the size of a bird picture.
QImage UnknownBird() {
    QImage image = Blank(388, 320);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(194, 170, 190);
    glow.setColorAt(0.0, QColor(255, 255, 255, 60));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(194, 170), 190, 150);

    QPainterPath bird;
    bird.moveTo(110, 190);                      // tail tip
    bird.cubicTo(140, 175, 160, 150, 190, 140);  // back
    bird.cubicTo(200, 100, 235, 80, 262, 96);    // nape to crown
    bird.lineTo(292, 104);                       // bill
    bird.lineTo(266, 116);
    bird.cubicTo(272, 160, 250, 205, 205, 220);  // breast
    bird.cubicTo(175, 228, 150, 215, 130, 205);  // belly
    bird.closeSubpath();
    p.setBrush(QColor(255, 255, 255, 70));
    p.setPen(QPen(QColor(255, 255, 255, 200), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(bird);
    p.setPen(QPen(QColor(255, 255, 255, 200), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(195, 220), QPointF(190, 250));
    p.drawLine(QPointF(215, 216), QPointF(215, 250));
    p.drawLine(QPointF(150, 252), QPointF(260, 252));  // the branch
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QPointF(248, 104), 5, 5);

    QFont font("DejaVu Sans");
    font.setPixelSize(120);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 210, 74));
    p.drawText(QRectF(40, 30, 110, 150), Qt::AlignCenter, "?");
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
        std::fprintf(stderr, "usage: make_my_spotting_pictures <output folder>\n");
        return 2;
    }
    // The question mark is text: fonts need an application, and no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string folder = argv[1];
    bool ok = Save(NoteBackground(), folder, "MySpottingNote.png");
    ok = Save(Pencil(), folder, "MySpottingPencil.png") && ok;
    ok = Save(Line(), folder, "MySpottingLine.png") && ok;
    ok = Save(UnknownBird(), folder, "MySpottingUnknownBird.png") && ok;
    return ok ? 0 : 1;
}

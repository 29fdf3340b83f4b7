/*
 * Builds, sizes and paints a map callout out of plain child widgets. Fill drops the old content
 * through Clear, creates the title and side parts, takes in the detail view and ends in Arrange,
 * which sets the size of the bubble and the place of each part. PointAt reads that size, so it has
 * to be called after Fill, and again whenever a new Fill may have changed the size. It leaves the
 * tip's horizontal place in tipX_ for paintEvent, which draws the body, tip and shadow in the
 * margins Arrange has reserved.
 */
#include "platform/ui/map/MapCalloutWidget.h"

#include "platform/ui/map/CalloutAccessory.h"
#include "platform/ui/views/ImageWidget.h"
#include "platform/ui/views/Label.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

constexpr int kPadding = 8;
constexpr int kGap = 8;
constexpr int kRadius = 10;
constexpr int kMinTextWidth = 60;
constexpr int kShadow = 3;
const QColor kBubble(255, 255, 255);
const QColor kTint(0, 118, 210);

// The round "i" of a detail-disclosure button.
QIcon DisclosureIcon(int size) {
    // Twice the pixels at a device pixel ratio of 2: all drawing below still counts in units of
    // `size`, and the icon stays sharp on dense screens.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is 2 wide and reaches 1 beyond the circle's line, so an inset of 1.5 keeps the
    // stroke inside the pixmap.
    const QRectF circle(1.5, 1.5, size - 3, size - 3);
    p.setPen(QPen(kTint, 2));
    p.drawEllipse(circle);
    QFont font = p.font();
    font.setBold(true);
    font.setFamily("DejaVu Serif");
    font.setPixelSize(size * 6 / 10);
    p.setFont(font);
    p.drawText(circle, Qt::AlignCenter, "i");
    return QIcon(pixmap);
}

}  // namespace

MapCalloutWidget::MapCalloutWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(kObjectName);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

// The borrowed detail view must be unparented before QWidget's destructor runs, which would delete
// it along with the other children.
MapCalloutWidget::~MapCalloutWidget() { Clear(); }

QWidget* MapCalloutWidget::MakeAccessory(const std::shared_ptr<CalloutAccessory>& accessory, const char* name) {
    if (!accessory) return nullptr;
    const QSize size(static_cast<int>(std::lround(accessory->Width())), static_cast<int>(std::lround(accessory->Height())));
    QWidget* made = nullptr;
    if (accessory->IsControl()) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setIcon(DisclosureIcon(std::min(size.width(), size.height()) - 4));
        button->setIconSize(size - QSize(4, 4));
        button->setCursor(Qt::PointingHandCursor);
        // The lambda holds its own reference to the accessory, and asks for onControl_ at the time
        // of the click, since Clear empties it.
        connect(button, &QToolButton::clicked, this, [this, accessory] {
            if (onControl_) onControl_(accessory);
        });
        made = button;
    } else {
        auto* picture = new ImageWidget(this);
        if (accessory->Image()) picture->SetImage(accessory->Image()->Native());
        made = picture;
    }
    made->setObjectName(name);
    made->setFixedSize(size);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    made->show();
    return made;
}

void MapCalloutWidget::Fill(const std::string& title, std::shared_ptr<CalloutAccessory> left,
                            std::shared_ptr<CalloutAccessory> right, QWidget* detail, ControlHandler onControl) {
    // Comes first because it also resets the handler and both accessories assigned below. A detail
    // view passed again is released here and taken back further down.
    Clear();
    onControl_ = std::move(onControl);
    leftAccessory_ = std::move(left);
    rightAccessory_ = std::move(right);
    left_ = MakeAccessory(leftAccessory_, kLeftAccessoryName);
    right_ = MakeAccessory(rightAccessory_, kRightAccessoryName);
    title_ = new QLabel(this);
    title_->setObjectName(kTitleName);
    QFont font = title_->font();
    font.setBold(true);
    font.setPixelSize(kTitleFontSize);
    title_->setFont(font);
    title_->setStyleSheet("color: #1b1b1b; background: transparent;");
    // A long name shrinks, then ends with "…", inside the room the bubble has.
    Label shownTitle(title_);
    shownTitle.FitTextWithin(kMinimumTitleFontSize);
    shownTitle.SetText(title);
    // Arrange tests this flag with isHidden, which holds even while the whole bubble is still
    // hidden; isVisible would be false for every part then.
    title_->setHidden(title.empty());
    if (detail) {
        detail_ = detail;
        detail->setParent(this);
        // setParent hides a widget, so it has to be shown again after the move.
        detail->show();
    }
    Arrange();
}

void MapCalloutWidget::Clear() {
    // A QPointer turns null when its widget is deleted elsewhere, so a detail view its owner has
    // already destroyed is skipped.
    if (detail_) {
        detail_->hide();
        detail_->setParent(nullptr);
    }
    detail_ = nullptr;
    // Later: Clear may run inside a click of the very button it drops.
    for (QWidget* part : {static_cast<QWidget*>(title_.data()), left_.data(), right_.data()}) {
        if (!part) continue;
        part->hide();
        part->deleteLater();
    }
    // Forgotten at once, though the widgets live on until the event loop deletes them; a following
    // Fill then lays out only its new parts.
    title_ = nullptr;
    left_ = nullptr;
    right_ = nullptr;
    leftAccessory_.reset();
    rightAccessory_.reset();
    onControl_ = nullptr;
}

void MapCalloutWidget::Arrange() {
    const int maxWidth = parentWidget() ? parentWidget()->width() - 2 * kPadding : 300;
    const int leftWidth = left_ ? left_->width() + kGap : 0;
    const int rightWidth = right_ ? right_->width() + kGap : 0;
    // In a parent 320 wide, maxWidth is 304; with a 32 wide part at each side, 304 - 16 - 40 - 40
    // leaves 208 for text. The lower bound keeps the range of the clamp below valid, even if the
    // bubble then outgrows a narrow parent.
    const int room = std::max(kMinTextWidth, maxWidth - 2 * kPadding - leftWidth - rightWidth);
    // The room the whole title takes at its full size: the label itself may
    // show it shrunk or shortened to the width it had before.
    const bool titled = title_ && !title_->isHidden();
    int textWidth = 0;
    if (titled) {
        QFont font = title_->font();
        font.setPixelSize(kTitleFontSize);
        textWidth = QFontMetrics(font).horizontalAdvance(QString::fromStdString(Label(title_).Text())) + 2;
    }
    if (detail_) textWidth = std::max(textWidth, detail_->width());
    textWidth = std::clamp(textWidth, kMinTextWidth, room);
    int textHeight = 0;
    if (titled) {
        // Fitted to its new width now: a bubble not yet shown gets no resize event.
        title_->resize(textWidth, title_->height());
        Label title(title_);
        title.SetText(title.Text());
        textHeight = title_->sizeHint().height();
    }
    if (detail_) textHeight += detail_->height() + (textHeight > 0 ? 2 : 0);
    const int sideHeight = std::max(left_ ? left_->height() : 0, right_ ? right_->height() : 0);
    const int inner = std::max(textHeight, sideHeight);
    // With a title 18 high between sides 32 high, inner is 32 and the height 16 + 32 + 10 + 3 =
    // 61. The last two terms are the strip for tip and shadow.
    resize(2 * kPadding + leftWidth + textWidth + rightWidth, 2 * kPadding + inner + kTipHeight + kShadow);

    int x = kPadding;
    if (left_) {
        left_->move(x, kPadding + (inner - left_->height()) / 2);
        x += leftWidth;
    }
    // Title and detail are centred as one block, while each side part is centred on its own.
    int y = kPadding + (inner - textHeight) / 2;
    if (title_ && !title_->isHidden()) {
        title_->setGeometry(x, y, textWidth, title_->sizeHint().height());
        y += title_->height() + 2;
    }
    if (detail_) detail_->move(x, y);
    if (right_) right_->move(x + textWidth + kGap, kPadding + (inner - right_->height()) / 2);
}

void MapCalloutWidget::PointAt(QPoint tip) {
    const int parentWidth = parentWidget() ? parentWidget()->width() : width();
    // The inner max keeps the clamp's bounds in order when the bubble is wider than the parent; it
    // then starts at 4. For a parent of 320, a bubble of 200 and a tip at 30, -70 becomes 4.
    const int left = std::clamp(tip.x() - width() / 2, 4, std::max(4, parentWidth - width() - 4));
    // The shadow's rows lie below the tip, so the widget reaches kShadow past the spot.
    move(left, tip.y() - height() + kShadow);
    // Half the tip's base plus the corner radius, 20 in all, is kept from each side so that the
    // tip never grows out of a rounded corner. In the case above it lands at 30 - 4 = 26.
    tipX_ = std::clamp(tip.x() - left, kRadius + kTipHeight, std::max(kRadius + kTipHeight, width() - kRadius - kTipHeight));
    update();
}

void MapCalloutWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
void MapCalloutWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void MapCalloutWidget::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void MapCalloutWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the 1 wide outline on whole pixels.
    const QRectF body(0.5, 0.5, width() - 1.0, height() - kTipHeight - kShadow - 1.0);
    QPainterPath bubble;
    bubble.addRoundedRect(body, kRadius, kRadius);
    QPainterPath tip;
    // The base starts 1 inside the body so that the two shapes overlap and unite into one outline,
    // with no line between them.
    tip.moveTo(tipX_ - kTipHeight, body.bottom() - 1);
    tip.lineTo(tipX_, body.bottom() + kTipHeight);
    tip.lineTo(tipX_ + kTipHeight, body.bottom() - 1);
    tip.closeSubpath();
    bubble = bubble.united(tip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawPath(bubble.translated(0, kShadow));
    p.setBrush(kBubble);
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.drawPath(bubble);
}

}  // namespace platform::ui

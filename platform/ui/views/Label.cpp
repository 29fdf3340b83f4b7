#include "platform/ui/views/Label.h"

#include "platform/graphics/QtColor.h"
#include "platform/ui/views/ShownText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <climits>
#include <cmath>

namespace platform::ui {

namespace {

// The pixel size of a font as the window shows it.
int PixelSize(const QFont& font, const QWidget& widget) {
    return font.pixelSize() > 0 ? font.pixelSize()
                                : static_cast<int>(std::lround(font.pointSizeF() * widget.logicalDpiY() / 72.0));
}

// Keeps a label's whole text inside its frame, whatever the text: the type
// shrinks down to a floor; when even that is too wide, the text wraps if the
// label wraps and its frame has the lines for it, and otherwise ends with "…".
// Refits when the frame changes. The whole text stays the label's text.
class LabelFitter : public QObject {
public:
    static constexpr const char* kObjectName = "ui.LabelFitter";

    LabelFitter(QLabel* label, double minimumSize)
        : QObject(label), label_(label), floor_(std::max(1, static_cast<int>(std::lround(minimumSize)))),
          sheet_(label->styleSheet()) {
        setObjectName(kObjectName);
        label->installEventFilter(this);
    }

    static LabelFitter* Of(const QLabel* label) {
        // The name is the fitter's alone.
        return label ? static_cast<LabelFitter*>(label->findChild<QObject*>(kObjectName, Qt::FindDirectChildrenOnly))
                     : nullptr;
    }

    const QString& Text() const { return text_; }
    void SetText(const QString& text) {
        text_ = text;
        Fit();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != label_ || fitting_) return false;
        if (event->type() == QEvent::Resize) Fit();
        // A cell moved into its screen takes on the screen's style sheet too
        // (a bold type, say): the type the layout gives is read again.
        if (event->type() == QEvent::StyleChange) {
            natural_ = 0;
            Fit();
        }
        return false;
    }

private:
    void Fit() {
        fitting_ = true;
        if (natural_ == 0) {
            // The type the style sheets give, without the fitting's own size.
            if (overridden_) label_->setStyleSheet(sheet_);
            overridden_ = false;
            label_->ensurePolished();
            font_ = label_->font();
            natural_ = std::max(floor_, PixelSize(font_, *label_));
            applied_ = natural_;
        }
        const QRect room = label_->contentsRect().adjusted(label_->margin(), label_->margin(), -label_->margin(),
                                                           -label_->margin());
        QFont font = font_;
        // The room the text takes as the label lays it out, which can pass its advance by a pixel.
        const auto oneLine = [&](int size) {
            font.setPixelSize(size);
            return QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), INT_MAX / 2), 0, text_).width() <=
                   room.width();
        };
        int size = natural_;
        while (size > floor_ && !oneLine(size)) --size;
        QString shown = text_;
        if (!oneLine(size)) {
            bool wrapped = false;
            for (int wrapSize = natural_; label_->wordWrap() && wrapSize >= floor_ && !wrapped; --wrapSize) {
                font.setPixelSize(wrapSize);
                const QRect need = QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), INT_MAX / 2),
                                                                   Qt::TextWordWrap, text_);
                if (need.width() <= room.width() && need.height() <= room.height()) {
                    size = wrapSize;
                    wrapped = true;
                }
            }
            if (!wrapped) {
                size = floor_;
                font.setPixelSize(size);
                shown = QFontMetrics(font).elidedText(text_, Qt::ElideRight, room.width());
            }
        }
        if (size != applied_) {
            // A layout's style sheet sets the type, and wins over setFont: the
            // label's own sheet wins over it in turn.
            // (A label's own sheet, when it has one, is declarations without a selector.)
            QString sheet = sheet_.trimmed();
            if (size != natural_) {
                if (!sheet.isEmpty() && !sheet.endsWith(';')) sheet += ';';
                sheet += QString(" font-size: %1px;").arg(size);
            }
            label_->setStyleSheet(size == natural_ ? sheet_ : sheet);
            applied_ = size;
            overridden_ = size != natural_;
        }
        label_->setText(shown);
        fitting_ = false;
    }

    QLabel* label_;
    int floor_;
    int natural_ = 0;
    int applied_ = 0;
    bool overridden_ = false;  // the label's own sheet carries the fitted size
    QFont font_;
    QString sheet_;
    QString text_;
    bool fitting_ = false;
};

}  // namespace

bool Label::Accepts(const QMetaObject& meta) { return meta.inherits(&QLabel::staticMetaObject); }

std::unique_ptr<QWidget> Label::Create(const Rect& frame) {
    auto label = std::make_unique<QLabel>();
    label->setTextFormat(Qt::PlainText);
    Label(label.get()).SetFrame(frame);
    return label;
}

QLabel* Label::label() const { return qobject_cast<QLabel*>(widget_.data()); }

std::string Label::Text() const {
    if (const auto* fitter = LabelFitter::Of(label())) return fitter->Text().toStdString();
    return label() ? label()->text().toStdString() : std::string();
}

void Label::SetText(const std::string& text) {
    auto* l = label();
    if (!l) return;
    // Never guessed as markup: a bird key "<img src=...>" shows as these characters.
    l->setTextFormat(Qt::PlainText);
    if (auto* fitter = LabelFitter::Of(l))
        fitter->SetText(ShownText::Of(text));
    else
        l->setText(ShownText::Of(text));
}

void Label::FitTextWithin(double minimumSize) {
    auto* l = label();
    if (!l || LabelFitter::Of(l)) return;
    auto* fitter = new LabelFitter(l, minimumSize);
    fitter->SetText(l->text());
}

graphics::Color Label::TextColor() const {
    if (!label()) return {};
    return graphics::FromQColor(label()->palette().color(QPalette::WindowText));
}

void Label::SetTextColor(const graphics::Color& color) {
    auto* l = label();
    if (!l) return;
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, graphics::ToQColor(color));
    l->setPalette(palette);
}

Label::TextAlignment Label::Alignment() const {
    const Qt::Alignment horizontal = label() ? label()->alignment() & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    if (horizontal & Qt::AlignHCenter) return TextAlignment::Center;
    if (horizontal & Qt::AlignRight) return TextAlignment::Right;
    return TextAlignment::Left;
}

void Label::SetAlignment(TextAlignment alignment) {
    auto* l = label();
    if (!l) return;
    const Qt::Alignment horizontal = alignment == TextAlignment::Center  ? Qt::AlignHCenter
                                     : alignment == TextAlignment::Right ? Qt::AlignRight
                                                                         : Qt::AlignLeft;
    l->setAlignment(horizontal | Qt::AlignVCenter);
}

std::string Label::FontName() const { return label() ? label()->font().family().toStdString() : std::string(); }

double Label::FontSize() const {
    if (!label()) return 0.0;
    const QFont font = label()->font();
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * label()->logicalDpiY() / 72.0;
}

void Label::SetFont(const std::string& name, double size) {
    auto* l = label();
    if (!l) return;
    QFont font = l->font();
    font.setFamily(QString::fromStdString(name));
    // The window shows one pixel per point.
    if (size > 0) font.setPixelSize(static_cast<int>(std::lround(size)));
    l->setFont(font);
}

void Label::ShrinkFontToFit(double minimumSize) {
    auto* l = label();
    if (!l) return;
    QFont font = l->font();
    const int minimum = std::max(1, static_cast<int>(std::lround(minimumSize)));
    int size = static_cast<int>(std::lround(FontSize()));
    while (size > minimum && QFontMetrics(font).horizontalAdvance(l->text()) > l->width()) {
        font.setPixelSize(--size);
    }
    l->setFont(font);
}

void Label::ApplyLayoutProperties(QWidget* widget) {
    if (!qobject_cast<QLabel*>(widget)) return;
    if (const QVariant floor = widget->property(kMinimumFontSizeProperty); floor.isValid() && floor.toDouble() > 0)
        Label(widget).FitTextWithin(floor.toDouble());
    if (const QVariant color = widget->property(kTextColorProperty); color.canConvert<QColor>()) {
        Label(widget).SetTextColor(graphics::FromQColor(color.value<QColor>()));
    }
}

}  // namespace platform::ui

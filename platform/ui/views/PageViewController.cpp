/*
 * Moves between the pages of a flow. Keys and indicator clicks go through ShowNextPage and
 * ShowPreviousPage, and a drag through DragMoved and DragEnded; these and SetViewController change
 * the page through Turn. Turn swaps current_ at once and leaves the movement to Slide, while a
 * drag that falls short goes straight to Slide and keeps current_. FinishSlide brings a running
 * slide to its end state, so it comes before anything else moves the pages. The widgets and the
 * animation are held by QPointer, null until created and again once Qt deletes them.
 */
#include "platform/ui/views/PageViewController.h"

#include "platform/dispatch/Guard.h"
#include "platform/ui/gestures/GestureRecognizer.h"
#include "platform/ui/views/PageIndicator.h"
#include "platform/ui/views/PageViewDataSource.h"
#include "platform/ui/views/View.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace platform::ui {

namespace {
// A quick flick turns the page even when it moved less than kTurnShare.
constexpr double kFlickSeconds = 0.3;
constexpr double kFlickDistance = 40;
// Beyond the first or last page the page follows the drag at this rate.
constexpr double kResistance = 1.0 / 3;
}  // namespace

// Holds the pages over the flow's view, follows its size and takes the keys.
class PageViewController::Pages : public QWidget {
public:
    Pages(PageViewController* owner, QWidget* root) : QWidget(root), owner_(owner) {
        setObjectName(kPagesName);
        setFocusPolicy(Qt::StrongFocus);
        // The pages have no layout to size them, so the root's resize events are watched and
        // passed to LayOut.
        root->installEventFilter(this);
    }

    PageViewController* Owner() const { return owner_; }

protected:
    // Returns false so that the root still handles its own resize.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) owner_->LayOut();
        return false;
    }

    // The four turning keys count as handled even when there is no page on that side; other keys
    // go on to QWidget's handling.
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Left:
            case Qt::Key_PageUp:
                owner_->ShowPreviousPage(true);
                return;
            case Qt::Key_Right:
            case Qt::Key_PageDown:
                owner_->ShowNextPage(true);
                return;
            default:
                QWidget::keyPressEvent(event);
        }
    }

    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // The keys reach the flow unless something else in the window has the focus.
        if (!window()->focusWidget()) setFocus();
    }

private:
    PageViewController* owner_;
};

// Follows a drag on the flow (a touch that starts anywhere on it, the
// indicator included).
class PageViewController::Drag final : public GestureRecognizer {
public:
    explicit Drag(PageViewController* owner) : GestureRecognizer({}), owner_(owner) {}

protected:
    bool Watches(const QWidget* touched) const override { return !IsTextInput(touched); }
    void TouchBegan(QPointF at) override {
        start_ = at;
        startTime_ = TouchTime();
    }
    void TouchMoved(QPointF at) override {
        // Once the pages move, a button under the touch is not clicked.
        if (owner_->DragMoved(at.x() - start_.x(), at.y() - start_.y())) TakeOverTouch();
    }
    void TouchEnded(QPointF at) override {
        owner_->DragEnded(at.x() - start_.x(), static_cast<double>(TouchTime() - startTime_) / 1000.0);
    }
    // With a distance of 0 a laid-out flow meets neither turning condition in DragEnded, so the
    // pages slide back.
    void TouchCancelled() override { owner_->DragEnded(0, 0); }

private:
    PageViewController* owner_;
    QPointF start_;
    std::uint64_t startTime_ = 0;
};

PageViewController::PageViewController() = default;

// The animation belongs to the pages widget, but its callbacks capture this controller, so they
// are disconnected before the members go.
PageViewController::~PageViewController() { FinishSlide(); }

std::unique_ptr<QWidget> PageViewController::LoadView() {
    auto root = ViewController::LoadView();
    pages_ = new Pages(this, root.get());
    platform::ui::View(root.get()).AddGestureRecognizer(std::make_unique<Drag>(this));
    // A sibling of the pages widget, not a child, so pages added to that widget later cannot cover
    // it.
    indicator_ = new PageIndicator(root.get());
    indicator_->setObjectName(kIndicatorName);
    indicator_->OnStep([this](int step) { step < 0 ? ShowPreviousPage(true) : ShowNextPage(true); });
    LayOut();
    return root;
}

void PageViewController::SetDataSource(std::shared_ptr<PageViewDataSource> source) { source_ = std::move(source); }

void PageViewController::SetViewController(std::shared_ptr<ViewController> page, PageDirection direction,
                                           bool animated) {
    if (!page) return;
    // Creates the indicator and the pages widget that the steps below use.
    LoadViewIfNeeded();
    if (source_ && indicator_) {
        // The source is asked before Turn, so CurrentPage() still gives the old page during these
        // calls. The count is set before the index because SetCurrent clamps to the count.
        const int count = dispatch::RunGuarded("ui: the page count", [&] { return source_->GetPresentationCount(*this); }, 0);
        const int index = dispatch::RunGuarded("ui: the page index", [&] { return source_->GetPresentationIndex(*this); }, 0);
        indicator_->SetCount(count);
        indicator_->SetCurrent(index);
    }
    Turn(std::move(page), direction, animated && current_);
}

bool PageViewController::ShowNextPage(bool animated) {
    auto next = Neighbour(PageDirection::Forward);
    if (!next) return false;
    Turn(std::move(next), PageDirection::Forward, animated);
    // The indicator moves by one from where it was; the source's index is read only in
    // SetViewController.
    if (indicator_) indicator_->SetCurrent(indicator_->Current() + 1);
    return true;
}

bool PageViewController::ShowPreviousPage(bool animated) {
    auto previous = Neighbour(PageDirection::Reverse);
    if (!previous) return false;
    Turn(std::move(previous), PageDirection::Reverse, animated);
    if (indicator_) indicator_->SetCurrent(indicator_->Current() - 1);
    return true;
}

PageViewController* PageViewController::Containing(const ViewController& page) {
    // Without this check, asking about a page could need a view that it does not have yet.
    if (!page.IsViewLoaded()) return nullptr;
    // The nearest flow wins when flows are nested. A page that was turned away is still found,
    // since Hide leaves its view where it is.
    for (QWidget* w = const_cast<ViewController&>(page).View()->parentWidget(); w; w = w->parentWidget())
        if (auto* pages = dynamic_cast<Pages*>(w)) return pages->Owner();
    return nullptr;
}

// Null stands for "no page there": no source, no current page, no neighbour, or the guard's
// fallback.
std::shared_ptr<ViewController> PageViewController::Neighbour(PageDirection direction) {
    if (!source_ || !current_) return nullptr;
    return dispatch::RunGuarded(
        "ui: the page data source",
        [&] {
            return direction == PageDirection::Forward ? source_->GetNextViewController(*this, *current_)
                                                       : source_->GetPreviousViewController(*this, *current_);
        },
        std::shared_ptr<ViewController>());
}

void PageViewController::Turn(std::shared_ptr<ViewController> incoming, PageDirection direction, bool animated,
                              double offset) {
    // Must come before current_ changes, since FinishSlide decides what to hide by comparing with
    // current_.
    FinishSlide();
    std::shared_ptr<ViewController> outgoing = std::exchange(current_, incoming);
    // Turning to the page already shown leaves nothing to slide out, so it is just placed.
    if (outgoing == incoming) outgoing = nullptr;
    const double side = direction == PageDirection::Forward ? 1 : -1;  // where the incoming page enters
    if (!animated || !outgoing) {
        Place(incoming.get(), 0);
        Hide(outgoing.get());
        return;
    }
    // Continues from where a drag left the pages. At width 400, a forward turn with offset −100
    // starts the incoming page at −100 + 400 = 300 and the outgoing one at 300 − 400 = −100.
    Slide(std::move(incoming), std::move(outgoing), offset + side * Width(), -side);
}

void PageViewController::Slide(std::shared_ptr<ViewController> arriving, std::shared_ptr<ViewController> leaving,
                               double from, double leavingSide) {
    FinishSlide();
    if (!pages_ || !arriving) return;
    // Set before start(), as the value callback places both pages through these members.
    slideArriving_ = std::move(arriving);
    slideLeaving_ = std::move(leaving);
    auto* animation = new QVariantAnimation(pages_.data());
    animation->setStartValue(from);
    animation->setEndValue(0.0);
    animation->setDuration(static_cast<int>(kTurnSeconds * 1000));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation, [this, leavingSide](const QVariant& v) {
        const double x = v.toDouble();
        Place(slideArriving_.get(), x);
        Place(slideLeaving_.get(), x + leavingSide * Width());
    });
    QObject::connect(animation, &QAbstractAnimation::finished, animation, [this] { FinishSlide(); });
    slide_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageViewController::FinishSlide() {
    if (QVariantAnimation* animation = slide_.data()) {
        slide_ = nullptr;
        // Disconnected before stop() so that no callback runs again into a slide being finished.
        // Stopping also deletes the animation, by DeleteWhenStopped.
        animation->disconnect();
        animation->stop();
    }
    if (slideArriving_) Place(slideArriving_.get(), 0);
    // The leaving page can be the current one when the source gives a page as its own neighbour;
    // it must then stay visible.
    if (slideLeaving_ != current_) Hide(slideLeaving_.get());
    slideArriving_ = nullptr;
    slideLeaving_ = nullptr;
}

double PageViewController::Width() const { return pages_ ? pages_->width() : 0; }

void PageViewController::Place(ViewController* page, double x) {
    if (!page || !pages_) return;
    QWidget* view = page->View();
    if (view->parentWidget() != pages_) view->setParent(pages_.data());
    view->setGeometry(static_cast<int>(std::lround(x)), 0, pages_->width(), pages_->height());
    // setParent hides a widget, so a page that was just moved here needs an explicit show.
    view->show();
}

void PageViewController::Hide(ViewController* page) {
    if (page && page->IsViewLoaded() && page != current_.get()) page->View()->hide();
}

void PageViewController::LayOut() {
    if (!pages_) return;
    QWidget* root = pages_->parentWidget();
    pages_->setGeometry(root->rect());
    if (indicator_) {
        indicator_->setGeometry(0, root->height() - PageIndicator::kHeight, root->width(), PageIndicator::kHeight);
        indicator_->raise();
    }
    // A running slide was measured with the old width, so it is ended and the current page takes
    // the new size.
    FinishSlide();
    Place(current_.get(), 0);
}

bool PageViewController::DragMoved(double dx, double dy) {
    if (!current_ || !pages_) return false;
    if (!dragging_) {
        // The drag starts at 10 pixels sideways, and no less sideways than up or down: (12, 5)
        // starts it, (12, 15) does not. Once it has started this is not checked again, so the page
        // can follow back to 0.
        if (std::abs(dx) < kDragSlop || std::abs(dy) > std::abs(dx)) return false;
        dragging_ = true;
        dragNeighbour_ = nullptr;
        FinishSlide();
    }
    const PageDirection direction = dx < 0 ? PageDirection::Forward : PageDirection::Reverse;
    // While there is no neighbour the source is asked again on every move, so its answer should be
    // quick.
    if (!dragNeighbour_ || direction != dragDirection_) {
        // The drag uncovers the other side: ask for the page there.
        Hide(dragNeighbour_.get());
        dragDirection_ = direction;
        dragNeighbour_ = Neighbour(direction);
    }
    // With no page on that side, a drag of 90 moves the page by 30.
    dragOffset_ = dragNeighbour_ ? dx : dx * kResistance;
    Place(current_.get(), dragOffset_);
    Place(dragNeighbour_.get(), dragOffset_ + (direction == PageDirection::Forward ? Width() : -Width()));
    return true;
}

void PageViewController::DragEnded(double dx, double seconds) {
    if (!dragging_) return;
    dragging_ = false;
    // Empties the member, so the pages have no drag neighbour left after the release.
    std::shared_ptr<ViewController> neighbour = std::move(dragNeighbour_);
    // At width 400, a drag of 100 turns at any speed; 50 turns within 0.3 seconds but slides back
    // after 0.5.
    const bool far = std::abs(dx) >= kTurnShare * Width();
    const bool flick = seconds <= kFlickSeconds && std::abs(dx) >= kFlickDistance;
    if (neighbour && (far || flick)) {
        const bool forward = dragDirection_ == PageDirection::Forward;
        Turn(std::move(neighbour), dragDirection_, true, dragOffset_);
        if (indicator_) indicator_->SetCurrent(indicator_->Current() + (forward ? 1 : -1));
        return;
    }
    // Not far enough, or no page there: back to where it was.
    Slide(current_, std::move(neighbour), dragOffset_, dragDirection_ == PageDirection::Forward ? 1 : -1);
}

}  // namespace platform::ui

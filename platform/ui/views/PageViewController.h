#pragma once

#include "platform/ui/ViewController.h"

#include <QPointer>

#include <memory>

class QVariantAnimation;

namespace platform::ui {

class PageIndicator;
class PageViewDataSource;

enum class PageDirection { Forward, Reverse };

// A flow of pages side by side, one shown at a time. The user turns to the
// next or previous page by dragging or swiping it sideways (the page follows
// the drag), by clicking the page indicator beside its current dot, or with
// the Left / Right and Page Up / Page Down keys; the data
// source gives the neighbours, and a page indicator shows the source's count.
// Its view is the scene's layout (or a plain view) with the pages over it.
// Which page is current changes at once; the pictures slide over kTurnSeconds.
class PageViewController : public ViewController {
public:
    static constexpr double kTurnSeconds = 0.3;
    // A drag turns the page when it has moved this share of the width.
    static constexpr double kTurnShare = 0.25;
    static constexpr double kDragSlop = 10;
    static constexpr const char* kPagesName = "ui.Pages";
    static constexpr const char* kIndicatorName = "ui.PageIndicator";

    PageViewController();
    ~PageViewController() override;

    // Kept as long as the flow lives, or until replaced.
    void SetDataSource(std::shared_ptr<PageViewDataSource> source);
    const std::shared_ptr<PageViewDataSource>& DataSource() const { return source_; }

    // Shows `page` alone, entering from the right (forward) or from the left
    // (reverse); the indicator takes the data source's count and index.
    void SetViewController(std::shared_ptr<ViewController> page, PageDirection direction, bool animated);
    ViewController* CurrentPage() const { return current_.get(); }

    // Turns to the data source's next / previous page; false when there is none.
    bool ShowNextPage(bool animated);
    bool ShowPreviousPage(bool animated);

    // The flow that shows `page`, or null.
    static PageViewController* Containing(const ViewController& page);

protected:
    std::unique_ptr<QWidget> LoadView() override;
    ViewController* VisibleChild() const override { return current_.get(); }

private:
    class Pages;
    class Drag;

    std::shared_ptr<ViewController> Neighbour(PageDirection direction);
    // Makes `incoming` current, entering from `direction`'s side; the
    // outgoing page starts at `offset`.
    void Turn(std::shared_ptr<ViewController> incoming, PageDirection direction, bool animated, double offset = 0);
    // Slides `arriving` from `from` to its place; `leaving` keeps beside it
    // on `leavingSide` (−1 left, +1 right) and is hidden at the end.
    void Slide(std::shared_ptr<ViewController> arriving, std::shared_ptr<ViewController> leaving, double from,
               double leavingSide);
    void FinishSlide();
    void Place(ViewController* page, double x);
    void Hide(ViewController* page);
    void LayOut();
    double Width() const;

    // From the drag: whether the drag now moves the pages.
    bool DragMoved(double dx, double dy);
    void DragEnded(double dx, double seconds);

    std::shared_ptr<PageViewDataSource> source_;
    std::shared_ptr<ViewController> current_;
    bool dragging_ = false;
    PageDirection dragDirection_ = PageDirection::Forward;
    std::shared_ptr<ViewController> dragNeighbour_;  // the page the drag uncovers beside the current one
    double dragOffset_ = 0;
    std::shared_ptr<ViewController> slideArriving_;
    std::shared_ptr<ViewController> slideLeaving_;
    QPointer<QWidget> pages_;
    QPointer<PageIndicator> indicator_;
    QPointer<QVariantAnimation> slide_;
};

}  // namespace platform::ui

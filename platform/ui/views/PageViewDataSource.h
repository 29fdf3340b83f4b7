#pragma once

#include <memory>

namespace platform::ui {

class PageViewController;
class ViewController;

// Gives a page flow its pages, one next to the other, and what its page
// indicator counts. The flow asks for a neighbour when the user turns a page.
class PageViewDataSource {
public:
    virtual ~PageViewDataSource() = default;

    // The page before / after `current`; null when there is none.
    virtual std::shared_ptr<ViewController> GetPreviousViewController(PageViewController& pageView,
                                                                      ViewController& current) = 0;
    virtual std::shared_ptr<ViewController> GetNextViewController(PageViewController& pageView,
                                                                  ViewController& current) = 0;
    // The number of dots of the page indicator (0: no indicator) and the one
    // lit when a page is set.
    virtual int GetPresentationCount(PageViewController& /*pageView*/) { return 0; }
    virtual int GetPresentationIndex(PageViewController& /*pageView*/) { return 0; }
};

}  // namespace platform::ui

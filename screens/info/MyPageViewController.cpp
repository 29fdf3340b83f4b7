/*
 * Builds the three introduction pages from their storyboard scenes, hands them to a data source
 * for swiping and shows the first.
 */
#include "screens/info/MyPageViewController.h"

#include "screens/info/PageViewDataSource.h"

namespace screens {

void MyPageViewController::ViewDidLoad() {
    PageViewController::ViewDidLoad();
    const auto& storyboard = *Storyboard();
    auto first = PageViewDataSource::MakePage(storyboard, kFirstPageIdentifier, 0);
    auto second = PageViewDataSource::MakePage(storyboard, kSecondPageIdentifier, 1);
    auto third = PageViewDataSource::MakePage(storyboard, kThirdPageIdentifier, 2);
    // Places in this vector have to equal the indices 0, 1 and 2 above: the source steps from a
    // page's PageIndex.
    SetDataSource(std::make_shared<PageViewDataSource>(std::vector<std::shared_ptr<FirstViewController>>{first, second, third}));
    SetViewController(first, platform::ui::PageDirection::Forward, true);
}

}  // namespace screens

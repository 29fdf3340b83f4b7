/*
 * Builds the two about pages from their storyboard scenes, hands them to a data source for swiping
 * and shows the first.
 */
#include "screens/info/AboutPageViewController.h"

#include "screens/info/PageViewAboutDataSource.h"

namespace screens {

void AboutPageViewController::ViewDidLoad() {
    PageViewController::ViewDidLoad();
    const auto& storyboard = *Storyboard();
    auto first = PageViewAboutDataSource::MakePage(storyboard, kFirstPageIdentifier, 0);
    auto second = PageViewAboutDataSource::MakePage(storyboard, kSecondPageIdentifier, 1);
    // The vector's order has to match the indices given above, because neighbours are found
    // through PageIndex.
    SetDataSource(
        std::make_shared<PageViewAboutDataSource>(std::vector<std::shared_ptr<FirstAboutViewController>>{first, second}));
    SetViewController(first, platform::ui::PageDirection::Forward, true);
}

}  // namespace screens

#pragma once

#include "screens/info/FirstAboutViewController.h"
#include "screens/info/PageFlowSource.h"

namespace screens {

// The about flow's pages, in order.
class PageViewAboutDataSource : public PageFlowSource<FirstAboutViewController> {
public:
    using PageFlowSource::PageFlowSource;
};

}  // namespace screens

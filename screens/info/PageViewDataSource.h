#pragma once

#include "screens/info/FirstViewController.h"
#include "screens/info/PageFlowSource.h"

namespace screens {

// The introduction's pages, in order.
class PageViewDataSource : public PageFlowSource<FirstViewController> {
public:
    using PageFlowSource::PageFlowSource;
};

}  // namespace screens

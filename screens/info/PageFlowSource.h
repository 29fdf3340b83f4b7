#pragma once

#include "platform/ui/views/PageViewController.h"
#include "platform/ui/views/PageViewDataSource.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/storyboard/StoryboardError.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace screens {

// The pages of a flow in order; each page knows its place as `PageIndex`
// (a member of `Page`, the flow's first page class). The indicator counts the
// pages and starts on the first.
template <class Page>
class PageFlowSource : public platform::ui::PageViewDataSource {
public:
    explicit PageFlowSource(std::vector<std::shared_ptr<Page>> pages) : Pages(std::move(pages)) {}

    std::shared_ptr<platform::ui::ViewController> GetPreviousViewController(
        platform::ui::PageViewController&, platform::ui::ViewController& current) override {
        const int index = IndexOf(current);
        if (index <= 0 || index > Count()) return nullptr;
        return Pages[index - 1];
    }

    std::shared_ptr<platform::ui::ViewController> GetNextViewController(
        platform::ui::PageViewController&, platform::ui::ViewController& current) override {
        const int index = IndexOf(current);
        if (index < 0 || index >= Count() - 1) return nullptr;
        return Pages[index + 1];
    }

    int GetPresentationCount(platform::ui::PageViewController&) override { return Count(); }
    int GetPresentationIndex(platform::ui::PageViewController&) override { return 0; }

    // The page of the storyboard scene `identifier`, placed at `index`;
    // StoryboardError when that scene is not a `Page`.
    static std::shared_ptr<Page> MakePage(const platform::ui::Storyboard& storyboard, const std::string& identifier,
                                          int index) {
        auto page = std::dynamic_pointer_cast<Page>(storyboard.InstantiateViewController(identifier));
        if (!page) throw platform::ui::StoryboardError(identifier, identifier, "the scene is not a page of this flow");
        page->PageIndex = index;
        return page;
    }

    std::vector<std::shared_ptr<Page>> Pages;

private:
    int Count() const { return static_cast<int>(Pages.size()); }
    // -1 for a page of another flow.
    static int IndexOf(platform::ui::ViewController& current) {
        auto* page = dynamic_cast<Page*>(&current);
        return page ? page->PageIndex : -1;
    }
};

}  // namespace screens

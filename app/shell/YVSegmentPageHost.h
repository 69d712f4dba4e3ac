#pragma once

#include <memory>
#include <vector>

#include "platform/ui/controller/ViewController.h"

// The pager's stand-in controller between the screen and its pages: its view is the page
// container, its children are the pages, and it passes the screen's appearance on to the
// visible page only. The screen owns it as a child; the container knows it weakly.
class YVSegmentPageHost : public ui::ViewController {
public:
    static constexpr const char* kClassName = "YVSegmentPageHost";
    std::string className() const override { return kClassName; }

    std::shared_ptr<ui::ViewController> currentPage() const { return current_.lock(); }
    // Switches the visible page; while on screen the old page disappears and the new appears.
    void showPage(const std::shared_ptr<ui::ViewController>& page);

    std::vector<std::shared_ptr<ui::ViewController>> childrenForAppearance() const override;

private:
    std::weak_ptr<ui::ViewController> current_;
};

/*
 * Switches which child page counts as visible and turns each switch into paired appearance
 * transitions while the host itself is on screen.
 */
#include "app/shell/YVSegmentPageHost.h"

#include "platform/ui/view/View.h"

void YVSegmentPageHost::showPage(const std::shared_ptr<ui::ViewController>& page) {
    auto old = current_.lock();
    // Recorded before the early return, so a page chosen off screen is the one
    // childrenForAppearance later hands out.
    current_ = page;
    if (old == page || appearance() != Appearance::Appeared) return;
    if (old) old->beginAppearanceTransition(false, false);
    if (page && page->parentViewController().get() == this) page->beginAppearanceTransition(true, false);
    if (old) old->endAppearanceTransition();
    if (page) page->endAppearanceTransition();
}

std::vector<std::shared_ptr<ui::ViewController>> YVSegmentPageHost::childrenForAppearance() const {
    auto page = current_.lock();
    if (!page || page->parentViewController().get() != this || !page->isViewLoaded() || !isViewLoaded()) return {};
    auto* self = const_cast<YVSegmentPageHost*>(this);
    if (!page->view()->isDescendantOfView(self->view())) return {};
    return {page};
}

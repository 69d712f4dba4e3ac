/*
 * Holds an alert's texts and button titles and shows them through its AlertPresenter, whose
 * callback brings a tapped index back to clicked(). The delegate then hears the click and
 * will-dismiss, the window closes, and did-dismiss follows; dismissing from code starts at
 * will-dismiss. Changes made to the texts or buttons after show() don't reach the alert on screen,
 * because the presenter was given copies.
 */
#include "platform/ui/alert/AlertView.h"

#include "platform/ui/control/Button.h"

namespace ui {

AlertView::AlertView(std::optional<std::string> title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
    // "Cancel" with "Retry" and "Help" gives indices 0, 1 and 2. Without a cancel title the others
    // start at 0 and cancelButtonIndex() gives -1.
    if (cancelButtonTitle) {
        cancelIndex_ = 0;
        buttons_.push_back(*cancelButtonTitle);
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
}

long AlertView::addButtonWithTitle(std::string title) {
    buttons_.push_back(std::move(title));
    return static_cast<long>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(long index) const {
    return index >= 0 && index < numberOfButtons() ? buttons_[index] : std::string();
}

void AlertView::show() {
    AlertPresenter::Content content{title_, message_, buttons_, cancelIndex_, std::nullopt};
    // The alert must already be owned by a shared_ptr, or shared_from_this() throws.
    std::weak_ptr<AlertView> weak = shared_from_this();
    presenter_.show(shared_from_this(), AlertPresenter::Layout::Alert, content, [weak](long index) {
        if (auto a = weak.lock()) a->clicked(index);
    });
}

void AlertView::clicked(long index) {
    // The delegate or hide() may drop the last other reference, so this one keeps the alert alive
    // until the method returns.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(long index, bool) {
    if (!presenter_.isVisible()) return;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
    presenter_.hide();
    if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
    std::vector<std::shared_ptr<AlertView>> out;
    for (auto& owner : AlertPresenter::visibleOwners(AlertPresenter::Layout::Alert))
        out.push_back(std::static_pointer_cast<AlertView>(owner));
    return out;
}

std::shared_ptr<AlertView> AlertView::topAlert() {
    auto all = visibleAlerts();
    return all.empty() ? nullptr : all.back();
}

bool AlertView::tapButtonAtIndex(long index) {
    if (!isVisible() || index < 0 || index >= numberOfButtons()) return false;
    clicked(index);
    return true;
}

bool AlertView::tapButtonWithTitle(const std::string& title) {
    // When titles repeat, the lowest index is tapped.
    for (long i = 0; i < numberOfButtons(); ++i)
        if (buttons_[i] == title) return tapButtonAtIndex(i);
    return false;
}

}  // namespace ui

/*
 * Keeps a sheet's button titles in index order and hands a copy of them to its AlertPresenter,
 * which builds the window. A tap comes back through the callback to clicked(), which tells the
 * delegate and then dismisses; a direct dismissal skips the click notice. Buttons added while the
 * sheet is up don't appear on it, since the presenter works from the copy taken in showInView().
 */
#include "platform/ui/alert/ActionSheet.h"

#include "platform/ui/control/Button.h"

namespace ui {

ActionSheet::ActionSheet(std::optional<std::string> title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)) {
    // With "Delete", then "Copy" and "Move", then "Cancel", the indices are 0, 1, 2 and 3, so
    // cancelIndex_ becomes 3.
    if (destructiveButtonTitle) {
        destructiveIndex_ = 0;
        buttons_.push_back(*destructiveButtonTitle);
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
    if (cancelButtonTitle) {
        cancelIndex_ = static_cast<long>(buttons_.size());
        buttons_.push_back(*cancelButtonTitle);
    }
}

long ActionSheet::addButtonWithTitle(std::string title) {
    buttons_.push_back(std::move(title));
    return static_cast<long>(buttons_.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(long index) const {
    return index >= 0 && index < numberOfButtons() ? buttons_[index] : std::string();
}

void ActionSheet::showInView(const std::shared_ptr<View>&) {
    AlertPresenter::Content content{title_, "", buttons_, cancelIndex_, destructiveIndex_};
    // The presenter's buttons store the callback and the presenter is a member of this sheet, so a
    // strong capture would make the sheet hold itself.
    std::weak_ptr<ActionSheet> weak = shared_from_this();
    presenter_.show(shared_from_this(), AlertPresenter::Layout::Sheet, content, [weak](long index) {
        if (auto s = weak.lock()) s->clicked(index);
    });
}

void ActionSheet::clicked(long index) {
    auto keep = shared_from_this();
    // The delegate may dismiss the sheet in this call; the dismissal below then returns at its
    // visibility check.
    if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(long index, bool) {
    if (!presenter_.isVisible()) return;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
    presenter_.hide();
    // Looked up again, because the will-dismiss handler may have replaced or released the
    // delegate.
    if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets() {
    std::vector<std::shared_ptr<ActionSheet>> out;
    for (auto& owner : AlertPresenter::visibleOwners(AlertPresenter::Layout::Sheet))
        out.push_back(std::static_pointer_cast<ActionSheet>(owner));
    return out;
}

std::shared_ptr<ActionSheet> ActionSheet::topSheet() {
    auto all = visibleSheets();
    return all.empty() ? nullptr : all.back();
}

bool ActionSheet::tapButtonAtIndex(long index) {
    if (!isVisible() || index < 0 || index >= numberOfButtons()) return false;
    clicked(index);
    return true;
}

bool ActionSheet::tapButtonWithTitle(const std::string& title) {
    for (long i = 0; i < numberOfButtons(); ++i)
        if (buttons_[i] == title) return tapButtonAtIndex(i);
    return false;
}

}  // namespace ui

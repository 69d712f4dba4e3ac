#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/alert/AlertPresenter.h"

namespace ui {

class ActionSheet;
class View;

// Every method is optional; the sheet holds its delegate weakly.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet&, long /*buttonIndex*/) {}
    virtual void willDismissWithButtonIndex(ActionSheet&, long /*buttonIndex*/) {}
    virtual void didDismissWithButtonIndex(ActionSheet&, long /*buttonIndex*/) {}
};

// A column of choices from the bottom of the screen: the destructive button first (when
// given), then the others, then the cancel button last.
class ActionSheet : public std::enable_shared_from_this<ActionSheet> {
public:
    ActionSheet(std::optional<std::string> title, std::weak_ptr<ActionSheetDelegate> delegate,
                std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles = {});

    const std::optional<std::string>& title() const { return title_; }
    long addButtonWithTitle(std::string title);
    long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
    std::string buttonTitleAtIndex(long index) const;
    long cancelButtonIndex() const { return cancelIndex_ ? *cancelIndex_ : -1; }
    void setCancelButtonIndex(long i) { cancelIndex_ = i; }
    long destructiveButtonIndex() const { return destructiveIndex_ ? *destructiveIndex_ : -1; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }

    // Shown over the window of `view` (any view on screen).
    void showInView(const std::shared_ptr<View>& view);
    bool isVisible() const { return presenter_.isVisible(); }
    void dismissWithClickedButtonIndex(long index, bool animated);
    std::shared_ptr<Button> buttonViewAtIndex(long index) const { return presenter_.buttonAtIndex(index); }

    // ---- test helpers ----
    static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();
    static std::shared_ptr<ActionSheet> topSheet();
    bool tapButtonAtIndex(long index);
    bool tapButtonWithTitle(const std::string& title);

private:
    void clicked(long index);

    std::optional<std::string> title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::vector<std::string> buttons_;
    std::optional<long> cancelIndex_;
    std::optional<long> destructiveIndex_;
    int tag_ = 0;
    AlertPresenter presenter_;
};

using ActionSheetPtr = std::shared_ptr<ActionSheet>;

}  // namespace ui

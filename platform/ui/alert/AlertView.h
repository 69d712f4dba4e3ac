#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/alert/AlertPresenter.h"

namespace ui {

class AlertView;

// Every method is optional; the alert holds its delegate weakly.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView&, long /*buttonIndex*/) {}
    virtual void willDismissWithButtonIndex(AlertView&, long /*buttonIndex*/) {}
    virtual void didDismissWithButtonIndex(AlertView&, long /*buttonIndex*/) {}
};

// A centred alert in its own window: an optional title, a message, a cancel button (index 0
// when there is one) and other buttons after it. Tell two alerts apart by pointer or tag.
class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    AlertView(std::optional<std::string> title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
              std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> t) { title_ = std::move(t); }
    const std::string& message() const { return message_; }
    void setMessage(std::string m) { message_ = std::move(m); }
    long addButtonWithTitle(std::string title);
    long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
    std::string buttonTitleAtIndex(long index) const;
    long cancelButtonIndex() const { return cancelIndex_ ? *cancelIndex_ : -1; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }

    void show();
    bool isVisible() const { return presenter_.isVisible(); }
    // Closes as if that button was chosen (the delegate hears will/did dismiss).
    void dismissWithClickedButtonIndex(long index, bool animated);
    std::shared_ptr<Window> window() const { return presenter_.window(); }
    // The button view, for tapping through the touch simulator.
    std::shared_ptr<Button> buttonViewAtIndex(long index) const { return presenter_.buttonAtIndex(index); }

    // ---- test helpers ----
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    static std::shared_ptr<AlertView> topAlert();
    bool tapButtonAtIndex(long index);
    bool tapButtonWithTitle(const std::string& title);

private:
    void clicked(long index);

    std::optional<std::string> title_;
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    std::optional<long> cancelIndex_;
    int tag_ = 0;
    AlertPresenter presenter_;
};

using AlertViewPtr = std::shared_ptr<AlertView>;

}  // namespace ui

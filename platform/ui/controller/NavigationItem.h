#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control/BarButtonItem.h"

namespace ui {

class View;

// What a controller shows in the navigation bar while it is on top.
class NavigationItem {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); changed(); }
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> v) { titleView_ = std::move(v); changed(); }

    BarButtonItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    void setLeftBarButtonItem(BarButtonItemPtr item) { setLeftBarButtonItems(item ? std::vector{item} : std::vector<BarButtonItemPtr>{}); }
    const std::vector<BarButtonItemPtr>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<BarButtonItemPtr> items) { left_ = std::move(items); changed(); }
    BarButtonItemPtr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setRightBarButtonItem(BarButtonItemPtr item) { setRightBarButtonItems(item ? std::vector{item} : std::vector<BarButtonItemPtr>{}); }
    const std::vector<BarButtonItemPtr>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<BarButtonItemPtr> items) { right_ = std::move(items); changed(); }
    // The item shown on the next controller's bar to come back here ("返回" when none is set).
    const BarButtonItemPtr& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(BarButtonItemPtr item) { back_ = std::move(item); changed(); }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool h) { hidesBackButton_ = h; changed(); }

    static constexpr const char* kDefaultBackTitle = "返回";

    // The bar showing this item refreshes itself through this hook.
    void setOnChange(std::function<void()> fn) { onChange_ = std::move(fn); }

private:
    void changed() {
        if (onChange_) onChange_();
    }
    std::string title_;
    std::shared_ptr<View> titleView_;
    std::vector<BarButtonItemPtr> left_;
    std::vector<BarButtonItemPtr> right_;
    BarButtonItemPtr back_;
    bool hidesBackButton_ = false;
    std::function<void()> onChange_;
};

}  // namespace ui

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/control/TargetActions.h"
#include "platform/ui/graphics/Color.h"

namespace ui {

class View;
class Image;

// An item of a navigation bar or toolbar: a title, an image, a system item or a custom view,
// with one target-action run when it is tapped.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    enum class Style { Plain, Bordered, Done };
    enum class SystemItem { None, Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace };

    BarButtonItem() = default;
    static std::shared_ptr<BarButtonItem> withTitle(std::string title, Style style = Style::Plain);
    static std::shared_ptr<BarButtonItem> withImage(std::shared_ptr<const Image> image, Style style = Style::Plain);
    static std::shared_ptr<BarButtonItem> withSystemItem(SystemItem item);
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const std::shared_ptr<const Image>& image() const { return image_; }
    void setImage(std::shared_ptr<const Image> i) { image_ = std::move(i); }
    Style style() const { return style_; }
    void setStyle(Style s) { style_ = s; }
    SystemItem systemItem() const { return systemItem_; }
    // The colour of the item's title (empty: the bar's default).
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> c) { tint_ = c; }
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> v) { customView_ = std::move(v); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    double width() const { return width_; }
    void setWidth(double w) { width_ = w; }
    bool isSpace() const { return systemItem_ == SystemItem::FlexibleSpace || systemItem_ == SystemItem::FixedSpace; }

    // The one action of the item (setting it again replaces it).
    template <class T>
    void setTarget(const std::shared_ptr<T>& target, void (T::*method)(const std::shared_ptr<BarButtonItem>&)) {
        actions_ = {};
        actions_.add(target, method, ControlEvent::TouchUpInside);
    }
    void setAction(std::function<void(const std::shared_ptr<BarButtonItem>&)> fn) {
        actions_ = {};
        actions_.add(std::weak_ptr<void>(), "action", std::move(fn), ControlEvent::TouchUpInside);
    }
    bool hasAction() const { return !actions_.empty(); }
    // A tap: runs the action when the item is enabled.
    void tap();

private:
    std::string title_;
    std::shared_ptr<const Image> image_;
    Style style_ = Style::Plain;
    SystemItem systemItem_ = SystemItem::None;
    std::optional<Color> tint_;
    std::shared_ptr<View> customView_;
    bool enabled_ = true;
    int tag_ = 0;
    double width_ = 0;
    TargetActions<BarButtonItem> actions_;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

}  // namespace ui

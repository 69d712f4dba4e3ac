/*
 * Builds bar items from a title, an image, a system kind or a custom view, and passes taps on to
 * their action. Each factory starts from a default item and fills in only what its kind needs, so
 * the rest can be set afterwards.
 */
#include "platform/ui/control/BarButtonItem.h"

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, Style style) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::shared_ptr<const Image> image, Style style) {
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(SystemItem system) {
    auto item = std::make_shared<BarButtonItem>();
    item->systemItem_ = system;
    // The title is built whole and moved in: assigning a literal over the empty title makes
    // g++ 12 at -O3 report a false overlap (-Wrestrict) inside std::string.
    std::string title;
    switch (system) {
        case SystemItem::Done: title = std::string("完成"); item->style_ = Style::Done; break;
        case SystemItem::Cancel: title = std::string("取消"); break;
        case SystemItem::Edit: title = std::string("编辑"); break;
        case SystemItem::Save: title = std::string("存储"); item->style_ = Style::Done; break;
        case SystemItem::Add: title = std::string("+"); break;
        // The two spaces and None keep an empty title and the plain style.
        default: break;
    }
    item->title_ = std::move(title);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

void BarButtonItem::tap() {
    // A space only takes up room, so it ignores taps even when an action is set.
    if (!enabled_ || isSpace()) return;
    // shared_from_this needs the item to be owned by a shared_ptr, as the factories ensure; an
    // item on the stack would throw here.
    actions_.send(shared_from_this(), ControlEvent::TouchUpInside);
}

}  // namespace ui

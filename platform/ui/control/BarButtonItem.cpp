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
    switch (system) {
        case SystemItem::Done: item->title_ = "完成"; item->style_ = Style::Done; break;
        case SystemItem::Cancel: item->title_ = "取消"; break;
        case SystemItem::Edit: item->title_ = "编辑"; break;
        case SystemItem::Save: item->title_ = "存储"; item->style_ = Style::Done; break;
        case SystemItem::Add: item->title_ = "+"; break;
        default: break;
    }
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

void BarButtonItem::tap() {
    if (!enabled_ || isSpace()) return;
    actions_.send(shared_from_this(), ControlEvent::TouchUpInside);
}

}  // namespace ui

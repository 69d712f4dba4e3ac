#pragma once

#include <memory>
#include <string>

#include "platform/ui/image/Image.h"

// One entry of the share menu: its icon and the title under it.
struct XHShareMenuItem {
    static std::shared_ptr<XHShareMenuItem> initWithNormalIconImage(ui::ImagePtr image, std::string title) {
        auto item = std::make_shared<XHShareMenuItem>();
        item->normalIconImage = std::move(image);
        item->title = std::move(title);
        return item;
    }
    ui::ImagePtr normalIconImage;
    std::string title;
};

using XHShareMenuItemPtr = std::shared_ptr<XHShareMenuItem>;

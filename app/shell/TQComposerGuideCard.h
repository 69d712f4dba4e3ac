#pragma once

#include <memory>

#include "platform/ui/view/View.h"
#include "platform/ui/widgets/Label.h"

// What the composer's first-use guide says about the coin, on a card placed beside the coin's
// hole: right of it, its lower edge level with the coin's, so it covers neither the coin nor
// the nodding hand below it nor the picture or name under the buttons, in either composer.
class TQComposerGuideCard {
public:
    static constexpr double kGap = 10;
    static constexpr double kHeight = 100;
    static constexpr const char* kTitle = "变身发布";
    static constexpr const char* kActivityText = "点一下这枚硬币，\n用卡片的形象发布动态";
    static constexpr const char* kChannelText = "点一下这枚硬币，\n用卡片的形象创建频道";

    // The card's frame beside `hole` (overlay coordinates) on an overlay `width` wide.
    static ui::Rect frameBeside(ui::Rect hole, double width);
    // The card with its title and the text of the composer's mode.
    static std::shared_ptr<ui::View> make(ui::Rect frame, bool channelMode);
};

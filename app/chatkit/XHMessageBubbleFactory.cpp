#include "app/chatkit/XHMessageBubbleFactory.h"

#include <string>

#include "app/chatkit/XHMessageTypes.h"

const char* XHMessageBubbleFactory::bubbleImageNameForType(int64_t type, int64_t gender, bool isSpecial) {
    if (type == XHBubbleMessageTypeSending) {
        if (isSpecial) return "chat_dialog_me_shapeshifting";
        return gender != 0 ? "chat_dialog_me_female" : "chat_dialog_me_male";
    }
    if (type == XHBubbleMessageTypeReceiving) return "chat_dialog_others";
    return nullptr;
}

ui::ImagePtr XHMessageBubbleFactory::bubbleImageViewForType(int64_t type, int64_t gender, bool isSpecial) {
    const char* name = bubbleImageNameForType(type, gender, isSpecial);
    if (!name) return nullptr;
    auto image = ui::Image::named(name);
    return image ? image->resizable(bubbleImageEdgeInsetsWithStyle(XHBubbleImageViewStyleWeChat)) : nullptr;
}

ui::EdgeInsets XHMessageBubbleFactory::bubbleImageEdgeInsetsWithStyle(int64_t) { return ui::EdgeInsets{30, 28, 30, 28}; }

ui::ImagePtr XHMessageBubbleFactory::bubbleImageViewForType(int64_t type, int64_t style, int64_t mediaType) {
    if (style != XHBubbleImageViewStyleWeChat) return nullptr;
    std::string name = "weChatBubble";
    if (type == XHBubbleMessageTypeSending) name += "_Sending";
    else if (type == XHBubbleMessageTypeReceiving) name += "_Receiving";
    if (mediaType >= XHMessageMediaTypeText && mediaType <= XHMessageMediaTypeVoice) name += "_Solid";
    auto image = ui::Image::named(name);
    return image ? image->resizable(bubbleImageEdgeInsetsWithStyle(style)) : nullptr;
}

/*
 * Chooses the background picture of a chat bubble and makes it stretchable. The first form maps
 * side, gender and shapeshift to an image name, then serves that name's picture from a store
 * shared by the run; the style form builds its name from parts and looks the image up on each
 * call. The type of the third argument alone selects between the two.
 */
#include "app/chatkit/XHMessageBubbleFactory.h"

#include <map>
#include <mutex>
#include <string>

#include "app/chatkit/XHMessageTypes.h"
#include "platform/foundation/Singletons.h"

namespace {

// One resizable picture per bubble name for the whole run: every bubble of a kind shows the
// same picture object, so what is drawn from it (at a bubble's size) is kept and shared.
struct ResizableBubbles {
    std::mutex mutex;
    std::map<std::string, ui::ImagePtr> images;
};

}  // namespace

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
    auto bubbles = fnd::Singletons::shared<ResizableBubbles>();
    std::lock_guard lock(bubbles->mutex);
    // operator[] leaves a null entry for a new name; if loading fails it stays null, so the next
    // call tries again.
    auto& kept = bubbles->images[name];
    if (!kept) {
        auto image = ui::Image::named(name);
        if (image) kept = image->resizable(bubbleImageEdgeInsetsWithStyle(XHBubbleImageViewStyleWeChat));
    }
    return kept;
}

ui::EdgeInsets XHMessageBubbleFactory::bubbleImageEdgeInsetsWithStyle(int64_t) { return ui::EdgeInsets{30, 28, 30, 28}; }

ui::ImagePtr XHMessageBubbleFactory::bubbleImageViewForType(int64_t type, int64_t style, int64_t mediaType) {
    if (style != XHBubbleImageViewStyleWeChat) return nullptr;
    std::string name = "weChatBubble";
    if (type == XHBubbleMessageTypeSending) name += "_Sending";
    else if (type == XHBubbleMessageTypeReceiving) name += "_Receiving";
    // The suffix covers the types from text to voice: a sent text looks up
    // weChatBubble_Sending_Solid.
    if (mediaType >= XHMessageMediaTypeText && mediaType <= XHMessageMediaTypeVoice) name += "_Solid";
    auto image = ui::Image::named(name);
    return image ? image->resizable(bubbleImageEdgeInsetsWithStyle(style)) : nullptr;
}

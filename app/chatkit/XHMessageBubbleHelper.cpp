#include "app/chatkit/XHMessageBubbleHelper.h"

#include "platform/foundation/Singletons.h"

std::shared_ptr<XHMessageBubbleHelper> XHMessageBubbleHelper::sharedMessageBubbleHelper() {
    return fnd::Singletons::shared<XHMessageBubbleHelper>();
}

void XHMessageBubbleHelper::setDataDetectorsAttributedAttributedString(ui::AttributedString& string, unsigned types,
                                                                       const ui::TextAttributes& attributes) {
    for (const auto& match : ui::detectData(string.string(), types)) {
        ui::TextAttributes a = attributes;
        if (match.type == ui::DataDetectorTypeLink || match.type == ui::DataDetectorTypePhoneNumber) a.link = match.text;
        string.addAttributes(match.start, match.length, a);
    }
}

ui::AttributedString XHMessageBubbleHelper::bubbleAttributtedStringWithText(const std::optional<std::string>& text) {
    if (!text) return {};
    {
        std::lock_guard lock(mutex_);
        auto it = attributedStringCache_.find(*text);
        if (it != attributedStringCache_.end()) return it->second;
    }
    ui::AttributedString result(*text);
    ui::TextAttributes colour;
    colour.color = ui::Color{0.185, 0.583, 1.0, 1.0};
    setDataDetectorsAttributedAttributedString(
        result, ui::DataDetectorTypeLink | ui::DataDetectorTypePhoneNumber | ui::DataDetectorTypeCalendarEvent, colour);
    std::lock_guard lock(mutex_);
    if (attributedStringCache_.size() >= kCacheLimit) attributedStringCache_.clear();
    attributedStringCache_.emplace(*text, result);
    return result;
}

size_t XHMessageBubbleHelper::cachedCount() const {
    std::lock_guard lock(mutex_);
    return attributedStringCache_.size();
}

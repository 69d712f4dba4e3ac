#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <unordered_map>

#include "platform/ui/text/AttributedString.h"
#include "platform/ui/text/DataDetector.h"

// Turns a message text into the attributed string its bubble shows (links, phone numbers and
// dates coloured; links and numbers linked) and keeps the result per text.
class XHMessageBubbleHelper {
public:
    static std::shared_ptr<XHMessageBubbleHelper> sharedMessageBubbleHelper();

    ui::AttributedString bubbleAttributtedStringWithText(const std::optional<std::string>& text);
    static void setDataDetectorsAttributedAttributedString(ui::AttributedString& string, unsigned types,
                                                           const ui::TextAttributes& attributes);
    size_t cachedCount() const;

    static constexpr size_t kCacheLimit = 2000;  // dropped whole when full; measuring refills it

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, ui::AttributedString> attributedStringCache_;
};

#pragma once

#include <string>
#include <vector>

#include "app/chatkit/XHEmotionManager.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/text/AttributedString.h"

// Emoji travel as text aliases (":smile:"): texts are sent with every emoji replaced by its
// alias and shown with the aliases turned back into emoji. The table is the bundle's
// "emoji_aliases.txt"; both sides of a chat use the same one.
class CDEmotionUtils {
public:
    static std::string emojiStringFromString(const std::string& text);       // aliases → emoji
    static std::string plainStringFromEmojiString(const std::string& text);  // emoji → aliases
    // One left-to-right scan; at each place the longest alias (or emoji) found there is
    // replaced, anything else is kept. An emoji with several aliases always becomes the first
    // of them in the table's order, so both devices write the same text.
    static std::string convertString(const std::string& text, bool toEmoji);

    // The picker's one set: 62 emoji drawn as 30 × 30 pictures, each valued by its alias.
    static std::vector<XHEmotionManagerPtr> emotionManagers();
    // The string drawn at the origin with the attributes into a transparent picture of that
    // size at the screen's scale.
    static ui::ImagePtr imageFromString(const std::string& text, const ui::TextAttributes& attributes, ui::Size size);

    struct Alias {
        std::string name;   // without colons
        std::string emoji;  // UTF-8
    };
    // The table in the file's order; empty when the bundle file is missing.
    static const std::vector<Alias>& aliasTable();
    // The picker's aliases, with colons, in order.
    static const std::vector<std::string>& pickerAliases();
};

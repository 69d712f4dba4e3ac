/*
 * Converts chat text between emoji and their ":name:" aliases and builds the picker's emoji
 * pictures. The first conversion or picker request reads the alias file through aliasTable() and
 * builds a two-way Lookup from it. Both are function statics that live as long as the process and
 * are not changed afterwards. convertString() then picks one of two scanners, toEmoji() or
 * toText(), which share that Lookup. With an empty table, text passes through unchanged in both
 * directions.
 */
#include "app/chat/CDEmotionUtils.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/graphics/GraphicsContext.h"

namespace {

// Encodes one code point as one to four UTF-8 bytes: the lead byte's high bits give the length,
// and every following byte carries six bits. For example 0x1F604 takes the last branch and becomes
// F0 9F 98 84.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Each entry is a name, a tab, then hexadecimal code points separated by spaces. The file's order
// is kept because the first alias listed for an emoji is the one written back into text.
std::vector<CDEmotionUtils::Alias> loadTable() {
    std::vector<CDEmotionUtils::Alias> table;
    std::string path = fnd::paths::resource("emoji_aliases.txt");
    std::ifstream in(path);
    if (!in) {
        fnd::Log::line("emoji alias table missing: " + path);
        return table;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto tab = line.find('\t');
        // A tab at position 0 means an empty name, which would otherwise register "::" as an
        // alias.
        if (tab == std::string::npos || tab == 0) continue;
        CDEmotionUtils::Alias a{line.substr(0, tab), {}};
        // All points of a line are joined into one string, so an emoji made of several code points
        // is still a single entry.
        std::istringstream points(line.substr(tab + 1));
        std::string hex;
        while (points >> hex) appendUtf8(a.emoji, static_cast<uint32_t>(std::stoul(hex, nullptr, 16)));
        // An entry without code points is dropped, since toEmoji() would replace its alias with
        // nothing and delete it from the text.
        if (!a.emoji.empty()) table.push_back(std::move(a));
    }
    return table;
}

// Lookups in both directions, built once from the immutable table.
struct Lookup {
    // Points into aliasTable()'s strings, so that vector must not be changed or reallocated once
    // the lookup exists.
    std::unordered_map<std::string, const std::string*> emojiByAlias;  // ":name:" → emoji
    std::unordered_map<std::string, std::string> aliasByEmoji;          // emoji → first ":name:"
    // Counted in bytes, not characters; it limits how far toText() has to look ahead.
    size_t longestEmoji = 0;
};

const Lookup& lookup() {
    // Built on first use; C++ runs the initializer of a static local once, even if several threads
    // arrive together.
    static const Lookup table = [] {
        Lookup l;
        for (const auto& a : CDEmotionUtils::aliasTable()) {
            l.emojiByAlias.emplace(":" + a.name + ":", &a.emoji);
            l.aliasByEmoji.emplace(a.emoji, ":" + a.name + ":");  // keeps the first alias
            // The same character typed without its presentation selector has the same alias.
            const std::string selector = "\xEF\xB8\x8F";  // U+FE0F
            // The size test keeps a lone selector from registering an empty key. Here too emplace
            // leaves an alias already stored for the bare character in place.
            if (a.emoji.size() > selector.size() && a.emoji.ends_with(selector))
                l.aliasByEmoji.emplace(a.emoji.substr(0, a.emoji.size() - selector.size()), ":" + a.name + ":");
            l.longestEmoji = std::max(l.longestEmoji, a.emoji.size());
        }
        return l;
    }();
    return table;
}

// Replaces known aliases and copies everything else. When the text between two colons is no alias,
// only the first colon is copied, so the second can still open one: in "a:b:smile:" the piece
// ":b:" is unknown, yet ":smile:" is found from the second colon.
std::string toEmoji(const std::string& text, const Lookup& l) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ':') {
            // Names hold no colon, so the only alias that can start here ends at the next one.
            size_t close = text.find(':', i + 1);
            if (close != std::string::npos) {
                auto it = l.emojiByAlias.find(text.substr(i, close - i + 1));
                if (it != l.emojiByAlias.end()) {
                    out += *it->second;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

// Tries the longest candidate first at each non-ASCII byte. This way an emoji is taken together
// with its selector or joined parts, where a shorter match would leave the rest behind in the
// text.
std::string toText(const std::string& text, const Lookup& l) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        // Every emoji is non-ASCII: plain letters skip the search.
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            size_t longest = std::min(l.longestEmoji, text.size() - i);
            for (size_t n = longest; n > 0; --n) {
                auto it = l.aliasByEmoji.find(text.substr(i, n));
                if (it != l.aliasByEmoji.end()) {
                    out += it->second;
                    i += n;
                    replaced = true;
                    break;
                }
            }
        }
        // Unknown characters are copied byte by byte. In valid UTF-8 the continuation bytes cannot
        // start a match, so a character is not split.
        if (!replaced) out += text[i++];
    }
    return out;
}

}  // namespace

// A load that found no file is remembered too; it is not tried again while the process runs.
const std::vector<CDEmotionUtils::Alias>& CDEmotionUtils::aliasTable() {
    static const std::vector<Alias> table = loadTable();
    return table;
}

// The entries carry their colons because they serve directly as keys into emojiByAlias and as each
// emotion's path.
const std::vector<std::string>& CDEmotionUtils::pickerAliases() {
    static const std::vector<std::string> aliases = {
        ":smile:", ":laughing:", ":blush:", ":smiley:", ":relaxed:", ":smirk:", ":heart_eyes:", ":kissing_heart:",
        ":kissing_closed_eyes:", ":flushed:", ":relieved:", ":satisfied:", ":grin:", ":wink:",
        ":stuck_out_tongue_winking_eye:", ":stuck_out_tongue_closed_eyes:", ":grinning:", ":kissing:",
        ":kissing_smiling_eyes:", ":stuck_out_tongue:", ":sleeping:", ":worried:", ":frowning:", ":anguished:",
        ":open_mouth:", ":grimacing:", ":confused:", ":hushed:", ":expressionless:", ":unamused:", ":sweat_smile:",
        ":sweat:", ":disappointed_relieved:", ":weary:", ":pensive:", ":disappointed:", ":confounded:", ":fearful:",
        ":cold_sweat:", ":persevere:", ":cry:", ":sob:", ":joy:", ":astonished:", ":scream:", ":tired_face:",
        ":angry:", ":rage:", ":triumph:", ":sleepy:", ":yum:", ":mask:", ":sunglasses:", ":dizzy_face:",
        ":neutral_face:", ":no_mouth:", ":innocent:", ":thumbsup:", ":thumbsdown:", ":clap:", ":point_right:",
        ":point_left:"};
    return aliases;
}

std::string CDEmotionUtils::emojiStringFromString(const std::string& text) { return convertString(text, true); }

std::string CDEmotionUtils::plainStringFromEmojiString(const std::string& text) { return convertString(text, false); }

std::string CDEmotionUtils::convertString(const std::string& text, bool toEmojiForm) {
    const Lookup& l = lookup();
    return toEmojiForm ? toEmoji(text, l) : toText(text, l);
}

std::vector<XHEmotionManagerPtr> CDEmotionUtils::emotionManagers() {
    auto manager = std::make_shared<XHEmotionManager>();
    ui::TextAttributes attributes;
    attributes.font = ui::Font::systemFont(25);
    const Lookup& l = lookup();
    for (const auto& alias : pickerAliases()) {
        auto emotion = std::make_shared<XHEmotion>();
        emotion->emotionPath = alias;
        auto it = l.emojiByAlias.find(alias);
        // An alias the table lacks still keeps its place in the picker, but gets no picture here.
        if (it != l.emojiByAlias.end()) emotion->emotionConverPhoto = imageFromString(*it->second, attributes, {30, 30});
        manager->emotions.push_back(std::move(emotion));
    }
    return {manager};
}

// The drawing block captures the text, attributes and size by reference, so it has to run before
// this call returns.
ui::ImagePtr CDEmotionUtils::imageFromString(const std::string& text, const ui::TextAttributes& attributes,
                                             ui::Size size) {
    double scale = ui::Screen::mainScreen()->scale();
    return ui::Image::draw(size, scale, [&](ui::GraphicsContext& g) {
        ui::AttributedString s(text, attributes);
        g.drawText(s, ui::Rect(0, 0, size.width, size.height), 0);
    });
}

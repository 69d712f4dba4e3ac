/*
 * Encodes code points as UTF-8 by hand and copies out the picker's selection.
 */
#include "app/spare/Emoji.h"

#include "app/spare/EmojiEmoticons.h"

std::string Emoji::emojiWithCode(int code) {
    if (code < 0x10000 || code > 0x3FFFF) return {};
    std::string out;
    // This lead byte fits only up to U+3FFFF; 0x1F60A becomes F0 9F 98 8A.
    out += static_cast<char>(0xF0);
    out += static_cast<char>(0x80 + ((code / 4096) % 64));
    out += static_cast<char>(0x80 + ((code / 64) % 64));
    out += static_cast<char>(0x80 + (code % 64));
    return out;
}

std::vector<std::string> Emoji::allEmoji() {
    auto all = EmojiEmoticons::allEmoticons();
    return std::vector<std::string>(all.begin(), all.end());
}

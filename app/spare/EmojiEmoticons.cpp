/*
 * Generates the named emoticon methods from a table macro and turns the picker's code points into
 * strings through Emoji.
 */
#include "app/spare/EmojiEmoticons.h"

#include "app/spare/Emoji.h"

// The header expands the same block for the declarations, so each table entry gets both halves.
#define XH_EMOTICON_DEFINE(name, code, text) \
    std::string EmojiEmoticons::name() { return text; }
XH_EMOTICON_BLOCK(XH_EMOTICON_DEFINE)
#undef XH_EMOTICON_DEFINE

const std::vector<uint32_t>& EmojiEmoticons::selectionCodes() {
    // Built once and shared by reference. A code outside U+10000 to U+3FFFF would become an empty
    // string in allEmoticons().
    static const std::vector<uint32_t> codes = {
        0x1F60A, 0x1F603, 0x1F609, 0x1F62E, 0x1F60B, 0x1F60E, 0x1F621, 0x1F616, 0x1F633, 0x1F61E, 0x1F62D, 0x1F610,
        0x1F607, 0x1F62C, 0x1F606, 0x1F631, 0x1F385, 0x1F634, 0x1F615, 0x1F637, 0x1F62F, 0x1F60F, 0x1F611, 0x1F496,
        0x1F494, 0x1F319, 0x1F31F, 0x1F31E, 0x1F308, 0x1F60D, 0x1F61A, 0x1F48B, 0x1F339, 0x1F342, 0x1F44D};
    return codes;
}

std::vector<std::string> EmojiEmoticons::allEmoticons() {
    std::vector<std::string> out;
    out.reserve(selectionCodes().size());
    for (uint32_t code : selectionCodes()) out.push_back(Emoji::emojiWithCode(static_cast<int>(code)));
    return out;
}

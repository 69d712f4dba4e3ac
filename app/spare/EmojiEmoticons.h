#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/spare/EmojiEmoticonsTable.h"

// The emoticon block by name, and the selection of 35 emoji a picker offers.
class EmojiEmoticons {
public:
#define XH_EMOTICON_DECLARE(name, code, text) static std::string name();
    XH_EMOTICON_BLOCK(XH_EMOTICON_DECLARE)
#undef XH_EMOTICON_DECLARE

    // The picker's selection, in its order.
    static std::vector<std::string> allEmoticons();

    // The code points of the selection.
    static const std::vector<uint32_t>& selectionCodes();
};

#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The small codes every part of the application shares.
namespace tq {

// Gender of a user, an activity's author or a comment's author.
inline constexpr int64_t kGenderMale = 0;
inline constexpr int64_t kGenderFemale = 1;

// Appearance of a post, channel or comment (`isSpecial`, `specialType`).
inline constexpr int64_t kSpecialNormal = 0;
inline constexpr int64_t kSpecialShapeshifted = 1;

// "All" in the gender and appearance filters: the query leaves the condition out.
inline constexpr int64_t kFilterAll = 2;

// An activity's `imageType` and a channel's `channelThemeNo`: 0 is the author's own picture,
// n >= 1 the built-in theme image n.
inline constexpr int64_t kImageTypeOwnPhoto = 0;
inline constexpr int64_t kChannelThemeOwnPicture = 0;

// Interaction push types.
inline constexpr int64_t kPushTypeLike = 0;
inline constexpr int64_t kPushTypeComment = 1;

// Skill categories of a card.
inline constexpr int64_t kSkillCategoryClear = 1;
inline constexpr int64_t kSkillCategoryHeadwear = 2;
inline constexpr int64_t kSkillCategoryAutoVoice = 3;
inline constexpr int64_t kSkillCategoryTitle = 4;

// Display words of the codes.
inline const char* genderText(int64_t gender) { return gender == kGenderFemale ? "女" : "男"; }
inline const char* specialText(int64_t special) { return special == kSpecialShapeshifted ? "变身" : "普通"; }

// A filter's segment index turned into the query code: 0 -> all (2), 1 -> 0, 2 -> 1.
// Any other index reads as "all".
inline int64_t filterCodeForSegment(int64_t index) {
    switch (index) {
        case 1: return 0;
        case 2: return 1;
        default: return kFilterAll;
    }
}

// A stored filter (the segment index as decimal text) turned into the query code; an absent
// or unreadable filter reads as index 0.
inline int64_t filterCodeForSelection(const std::optional<std::string>& selection) {
    if (!selection || selection->empty()) return kFilterAll;
    try {
        size_t used = 0;
        long long index = std::stoll(*selection, &used);
        if (used != selection->size()) return kFilterAll;
        return filterCodeForSegment(index);
    } catch (...) {
        return kFilterAll;
    }
}

}  // namespace tq

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/image/Image.h"

// The gender look of the presentation models: every icon, background and placeholder exists
// in a female (gender 1) and a male (gender 0) form; any other gender has none of them.
// Also the shapeshifted look's card figure and name.
class TQGenderLook {
public:
    static std::optional<std::string> titleBackgroundName(int64_t gender);
    static std::optional<std::string> genderIconName(int64_t gender);
    static std::optional<std::string> locationIconName(int64_t gender);
    static std::optional<std::string> separatorLineName(int64_t gender);
    static std::optional<std::string> placeholderAvatarName(int64_t gender);
    static std::optional<std::string> ownCommentBubbleName(int64_t gender);

    // The bundle image of a name; nothing without a name.
    static ui::ImagePtr image(const std::optional<std::string>& name);
    // The title background stretched between caps of 2 points left and right.
    static ui::ImagePtr stretchableTitleBackground(int64_t gender);
    // A comment bubble stretched between caps of 5 (top, bottom) and 10 (left, right) points.
    static ui::ImagePtr stretchableBubble(const std::optional<std::string>& name);

    // What the views show where a record's gender has no look (a record may hold any value):
    // the avatar keeps a placeholder and a title keeps a pill behind its white text.
    static ui::ImagePtr avatarPlaceholderOrNeutral(const ui::ImagePtr& byGender);
    static ui::ImagePtr titleBackgroundOrNeutral(const ui::ImagePtr& byGender);

    // "card_figure_<n>": the bundle figure shown instead of the avatar.
    static std::string cardFigureName(int64_t cardNo);
    // "<card name>#<serial>"; an absent piece reads empty.
    static std::string shapeshiftedName(const std::optional<std::string>& cardName,
                                        const std::optional<std::string>& serial);
};

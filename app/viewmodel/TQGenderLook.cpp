/*
 * Maps a gender code to bundle image names and loads or stretches those images for the views. The
 * gendered name methods share pick(), and a missing name passes as an empty optional through
 * image() into a null picture, which the two OrNeutral methods replace. The class keeps no state,
 * so the calls need no order.
 */
#include "app/viewmodel/TQGenderLook.h"

#include "app/model/TQCodes.h"
#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/GraphicsContext.h"

namespace {

// The female name comes first and the male one second; swapping them at a call shows the wrong
// picture without any error. A gender of 2 matches neither code and gives no name.
std::optional<std::string> pick(int64_t gender, const char* female, const char* male) {
    if (gender == tq::kGenderFemale) return std::string(female);
    if (gender == tq::kGenderMale) return std::string(male);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> TQGenderLook::titleBackgroundName(int64_t gender) {
    return pick(gender, "label_salutation_bg_famale", "label_salutation_bg_male");
}

std::optional<std::string> TQGenderLook::genderIconName(int64_t gender) {
    return pick(gender, "label_famale", "label_male");
}

std::optional<std::string> TQGenderLook::locationIconName(int64_t gender) {
    return pick(gender, "icon_site_famale", "icon_site_male");
}

std::optional<std::string> TQGenderLook::separatorLineName(int64_t gender) {
    return pick(gender, "boundary_famale", "boundary_male");
}

std::optional<std::string> TQGenderLook::placeholderAvatarName(int64_t gender) {
    return pick(gender, "mine_head-image_female", "mine_head-image_male");
}

std::optional<std::string> TQGenderLook::ownCommentBubbleName(int64_t gender) {
    return pick(gender, "dynamic_comment-box_me_famale", "dynamic_comment-box_me_male");
}

ui::ImagePtr TQGenderLook::image(const std::optional<std::string>& name) {
    return name ? ui::Image::named(*name) : nullptr;
}

ui::ImagePtr TQGenderLook::stretchableTitleBackground(int64_t gender) {
    auto bg = image(titleBackgroundName(gender));
    return bg ? bg->resizable(ui::EdgeInsets{0, 2, 0, 2}, ui::ImageResizingMode::Stretch) : nullptr;
}

ui::ImagePtr TQGenderLook::stretchableBubble(const std::optional<std::string>& name) {
    auto bubble = image(name);
    return bubble ? bubble->resizable(ui::EdgeInsets{5, 10, 5, 10}, ui::ImageResizingMode::Stretch) : nullptr;
}

ui::ImagePtr TQGenderLook::avatarPlaceholderOrNeutral(const ui::ImagePtr& byGender) {
    return byGender ? byGender : ui::Image::named("avator");
}

ui::ImagePtr TQGenderLook::titleBackgroundOrNeutral(const ui::ImagePtr& byGender) {
    if (byGender) return byGender;
    // The size and corners of the gendered title backgrounds, in a grey of neither.
    auto pill = ui::Image::draw(ui::Size{10, 14}, 2, [](ui::GraphicsContext& g) {
        g.setFillColor(ui::Color::rgb(150, 154, 162));
        g.fillPath(ui::BezierPath::roundedRect(ui::Rect(0, 0, 10, 14), 2));
    });
    // Caps as wide as the corner radius of 2 keep the rounded corners in shape while the middle
    // stretches sideways.
    return pill ? pill->resizable(ui::EdgeInsets{0, 2, 0, 2}, ui::ImageResizingMode::Stretch) : nullptr;
}

std::string TQGenderLook::cardFigureName(int64_t cardNo) { return "card_figure_" + std::to_string(cardNo); }

// The "#" is written even when a piece is absent: serial "12" without a card name gives "#12", and
// two absent pieces give "#".
std::string TQGenderLook::shapeshiftedName(const std::optional<std::string>& cardName,
                                           const std::optional<std::string>& serial) {
    return cardName.value_or("") + "#" + serial.value_or("");
}

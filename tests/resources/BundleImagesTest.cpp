// The bundle holds a picture of the expected size for every image name the application asks
// for: a renamed or missing asset shows nothing at run time, so it fails here instead.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/model/TQCodes.h"
#include "app/service/TQShareFunction.h"
#include "app/viewmodel/TQGenderLook.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/image/Image.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Sizes are in points: a 17.5 by 15 entry at scale 2 is a file of 35 by 30 pixels.
struct Expected {
    std::string name;
    double width, height;  // points
};

// The seed fields these tests need. For headwear cards, result is the key that the animation
// frames are looked up by.
struct SeedCard {
    int64_t cardNo;
    int64_t category;
    std::string result;
};

// An unreadable seed file gives an empty list instead of an error, so callers must check that they
// got something, or their loops would pass without testing a card. A missing key makes at() throw,
// which fails the test.
std::vector<SeedCard> seededCards() {
    std::vector<SeedCard> cards;
    auto bytes = fnd::paths::readFile(fnd::paths::resource("seed/cards.json"));
    if (!bytes) return cards;
    for (const auto& item : nlohmann::json::parse(bytes->begin(), bytes->end()))
        cards.push_back({item.at("cardNo").get<int64_t>(), item.at("cardSkillCategory").get<int64_t>(),
                         item.at("cardSkillResult").get<std::string>()});
    return cards;
}

class BundleImagesTest : public testenv::Test {
protected:
    // The ASSERT leaves only this helper, not the calling test, so a loop over many names goes on
    // after a missing picture and reports each one. Sizes are compared exactly, with no tolerance
    // for a file that is a pixel off.
    void expectImage(const ui::ImagePtr& image, const std::string& name, double width, double height, double scale) {
        ASSERT_TRUE(image) << name << " does not load";
        EXPECT_EQ(image->size().width, width) << name;
        EXPECT_EQ(image->size().height, height) << name;
        EXPECT_EQ(image->scale(), scale) << name;
    }
};

TEST_F(BundleImagesTest, GenderLookAndShapeshiftPicturesLoadAtDoubleScale) {
    std::vector<Expected> expected = {
        {"label_shapeshifting-", 24, 13},
        {"boundary_shapeshifting", 320, 1},
        {"dynamic_comment-box_me_shapeshifting", 30, 24},
        {"dynamic_comment-box_others", 30, 24},
        {"dynamic_icon_like_default_35&30", 17.5, 15},
        {"dynamic_icon_like_selected_35&30", 17.5, 15},
        {"label_voice_male", 13, 13},
        {"label_voice_female", 13, 13},
    };
    // The look functions supply the names, so a name changed there is checked here without editing
    // a list. Each result is dereferenced unchecked, which requires a name for both genders.
    for (int64_t gender : {tq::kGenderFemale, tq::kGenderMale}) {
        expected.push_back({*TQGenderLook::titleBackgroundName(gender), 10, 14});
        expected.push_back({*TQGenderLook::genderIconName(gender), 13, 13});
        expected.push_back({*TQGenderLook::locationIconName(gender), 10, 13});
        expected.push_back({*TQGenderLook::separatorLineName(gender), 320, 1});
        expected.push_back({*TQGenderLook::placeholderAvatarName(gender), 83, 83});
        expected.push_back({*TQGenderLook::ownCommentBubbleName(gender), 30, 24});
    }
    for (const auto& e : expected) expectImage(ui::Image::named(e.name), e.name, e.width, e.height, 2);
}

// The screens' icons come at both scales: the 2x file for the phone, the 1x file beside it.
TEST_F(BundleImagesTest, ScreenIconsLoadAtBothScales) {
    std::vector<Expected> expected = {
        {"tab_icon_edit", 58, 58}, {"tab_bg", 375, 64}, {"nav_icon_arrow_down_green", 20, 20},
        {"nav_icon_arrow_up_green", 20, 20}, {"navi_icon_back_green", 24, 24}, {"barbuttonicon_set", 24, 24},
        {"barbuttonicon_more", 24, 24}, {"channel_nav_icon_create", 24, 24}, {"dynamic_nav_selected_boundary", 44, 3},
        {"dynamic_icon_inside_like_default_40&34-", 20, 20}, {"dynamic_icon_inside_like_selected_40&34", 20, 20},
        {"chat_icon_like&28", 14, 14}, {"chat_icon_comment", 14, 14}, {"chat_icon_message", 44, 44},
        {"chat_icon_more_image", 60, 60}, {"chat_icon_more_camera", 60, 60}, {"chat_icon_more_come", 60, 60},
        {"send_icon_theme", 40, 40}, {"send_icon_image", 40, 40}, {"send_icon_camera", 40, 40},
        {"MessageVideoPlay", 40, 40}, {"mine_remind_sign", 8, 8}, {"msg_chat_voice_unread", 10, 10},
        {"album_add_photo", 75, 75}, {"placeholderImage", 60, 60}, {"eula_open", 20, 20}, {"eula_close", 20, 20},
        {"gesture", 40, 55}, {"gesture_down", 40, 55}, {"channel_loading", 375, 164}, {"channel_top_loading", 375, 210},
        {"dynamic_loading", 300, 300}, {"guide_chat_more", 44, 45}, {"label_famale", 13, 13}, {"label_male", 13, 13},
        {"icon_site_famale", 10, 13}, {"icon_site_male", 10, 13}, {"label_voice_female", 13, 13},
        {"label_voice_male", 13, 13},
    };
    // Four tabs in two states add eight names, such as tab_icon_dynamic_default.
    for (const char* tab : {"dynamic", "channel", "chat", "mine"})
        for (const char* state : {"_default", "_selected"})
            expected.push_back({std::string("tab_icon_") + tab + state, 30, 30});
    // The empty state gives the plain name, so voice adds chat_edit_icon_voice and
    // chat_edit_icon_voice_hl.
    for (const char* name : {"voice", "expression", "more"})
        for (const char* state : {"", "_hl"}) expected.push_back({std::string("chat_edit_icon_") + name + state, 36, 36});
    // Listed apart from the loop because only its plain state is expected.
    expected.push_back({"chat_edit_icon_jp", 36, 36});
    for (const char* name : {"ShowAlbum", "QRCode", "Shake", "LocationService", "Bottle"})
        expected.push_back({std::string("ff_Icon") + name, 28, 28});
    for (const auto& e : expected) {
        // Looking up by name must yield the 2x picture, while opening the plain .png path must
        // yield the 1x one. Both report the same size in points: tab_icon_edit is 116 pixels wide
        // in the first and 58 in the second.
        expectImage(ui::Image::named(e.name), e.name, e.width, e.height, 2);
        expectImage(ui::Image::fromFile(fnd::paths::resource("images/" + e.name + ".png")), e.name + ".png", e.width,
                    e.height, 1);
    }
}

TEST_F(BundleImagesTest, ChatChannelAndGuidePicturesLoad) {
    const Expected expected[] = {
        {"chat_dialog_me_male", 60, 64}, {"chat_dialog_me_female", 60, 64}, {"chat_dialog_me_shapeshifting", 60, 64},
        {"chat_dialog_others", 60, 64}, {"VoiceBtn_Black", 30, 30}, {"VoiceBtn_BlackHL", 30, 30},
        {"channel_word_create", 70.5, 17.5}, {"channel_word_focus", 70.5, 17.5}, {"channel_word_recommend", 70.5, 17.5},
        {"channel_boundary_outside", 320, 1}, {"create_boundary_inside", 320, 1}, {"boundary_popular", 320, 1},
        {"create_label_shapeshifting", 50, 16}, {"dynamic_channel-name_bg", 16, 20}, {"login_button_again", 90, 30},
        {"guide_chat_1", 375, 667}, {"guide_chat_2", 375, 667}, {"guide_send", 375, 667}, {"guide_mine", 375, 667},
        {"guide_bg", 375, 216},
    };
    for (const auto& e : expected) expectImage(ui::Image::named(e.name), e.name, e.width, e.height, 2);
    // Bubbles stretch with caps of 30 and 28, so they must be larger than both caps together.
    auto bubble = ui::Image::named("chat_dialog_others");
    // The test must stop here on a missing picture, since the helper's own ASSERT would not have
    // ended it and the next lines dereference the pointer.
    ASSERT_TRUE(bubble);
    // Twice the cap of 28 is 56 across and twice the cap of 30 is 60 down. The 60 by 64 bubble
    // leaves 4 points to stretch each way.
    EXPECT_GT(bubble->size().width, 56);
    EXPECT_GT(bubble->size().height, 60);
}

TEST_F(BundleImagesTest, SamplePhotosLoad) {
    for (int n = 1; n <= 12; ++n) {
        char name[32];
        // %02d pads the number, so the files run from sample_photo_01.jpg to sample_photo_12.jpg.
        std::snprintf(name, sizeof name, "photos/sample_photo_%02d.jpg", n);
        auto photo = ui::Image::fromFile(fnd::paths::resource(name));
        ASSERT_TRUE(photo) << name;
        // Only the shorter side is bounded, so portrait and landscape photos both pass at any
        // proportions.
        EXPECT_GE(std::min(photo->size().width, photo->size().height), 640) << name;
    }
}

TEST_F(BundleImagesTest, SkillPicturesOfEveryCategoryLoad) {
    for (const char* name : {"skill_clear", "skill_head", "skill_voice", "skill_name"})
        expectImage(ui::Image::named(name), name, 60, 60, 2);
    // The guide's versions are 15 points taller than the 60 by 60 skill pictures above.
    for (const char* name : {"guide_chat_skill_clear", "guide_chat_skill_head", "guide_chat_skill_voice", "guide_chat_skill_name"})
        expectImage(ui::Image::named(name), name, 60, 75, 2);  // the lit skill item of the chat guide
}

TEST_F(BundleImagesTest, EverySeededCardHasItsFigureAndPicture) {
    auto cards = seededCards();
    ASSERT_FALSE(cards.empty());
    // A shapeshifted record whose card the catalogue does not know shows figure 0.
    expectImage(ui::Image::named(TQGenderLook::cardFigureName(0)), "card_figure_0", 90, 90, 2);
    // The figure's name comes from the app's own function, while the picture's name is put
    // together here: card number 7 needs card_7. At scale 2 the picture has 256 by 282 pixels.
    for (const auto& card : cards) {
        std::string figure = TQGenderLook::cardFigureName(card.cardNo);
        expectImage(ui::Image::named(figure), figure, 90, 90, 2);
        std::string picture = "card_" + std::to_string(card.cardNo);
        expectImage(ui::Image::named(picture), picture, 128, 141, 2);
    }
}

TEST_F(BundleImagesTest, EveryHeadwearOfTheSeedAnimatesWithNineToTwelveFrames) {
    int headwears = 0;
    for (const auto& card : seededCards()) {
        // Other categories are skipped, because only a headwear card's result names an animation.
        if (card.category != tq::kSkillCategoryHeadwear) continue;
        ++headwears;
        auto frames = TQShareFunction::avatarTagImageViewAnimationArray(card.result);
        // Ends the test on a null result, as the frame list is dereferenced right after.
        ASSERT_TRUE(frames);
        EXPECT_GE(frames->size(), 9u) << card.result;
        EXPECT_LE(frames->size(), 12u) << card.result;
        // Frames are 100 by 100 at scale 1. The failure message carries the card's result, not the
        // frame's position.
        for (const auto& frame : *frames) expectImage(frame, card.result, 100, 100, 1);
    }
    // Without this count the test would pass on an unreadable seed or one with no headwear, as the
    // loop would check nothing.
    EXPECT_GT(headwears, 0);
}

TEST_F(BundleImagesTest, EveryThemeNumberHasItsPicture) {
    // The pictures are fetched through the app's functions, so the mapping from number to picture
    // is tested along with the files. The names built below serve only as failure messages.
    TQShareFunction functions;
    for (int64_t n = 1; n <= 50; ++n) {
        char name[32];
        // The cast matches %ld, since int64_t is not long on every platform.
        std::snprintf(name, sizeof name, "theme_channel_%ld.jpg", static_cast<long>(n));
        expectImage(functions.getChannelDefaultThemeImage(n), name, 750, 328, 1);
    }
    for (int64_t n = 1; n <= 10; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "theme_dynamic_%ld.jpg", static_cast<long>(n));
        // Activity themes are full portrait pictures of 750 by 1334, unlike the 750 by 328 channel
        // banners.
        expectImage(functions.getActivityDefaultThemeImage(n), name, 750, 1334, 1);
    }
    // Each number has a picture of its own, not the fallback of theme 1.
    EXPECT_NE(functions.getChannelDefaultThemeImage(2), functions.getChannelDefaultThemeImage(1));
    // The size check cannot reveal a fallback, because theme 1 has the same size as the others.
    // The image pointers are compared instead, here for 10, the highest activity number.
    EXPECT_NE(functions.getActivityDefaultThemeImage(10), functions.getActivityDefaultThemeImage(1));
}

}  // namespace

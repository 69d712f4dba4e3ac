// The bundle holds a picture of the expected size for every image name the application asks
// for: a renamed or missing asset shows nothing at run time, so it fails here instead.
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

struct Expected {
    std::string name;
    double width, height;  // points
};

struct SeedCard {
    int64_t cardNo;
    int64_t category;
    std::string result;
};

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

TEST_F(BundleImagesTest, SkillPicturesOfEveryCategoryLoad) {
    for (const char* name : {"skill_clear", "skill_head", "skill_voice", "skill_name"})
        expectImage(ui::Image::named(name), name, 60, 60, 2);
    for (const char* name : {"guide_chat_skill_clear", "guide_chat_skill_head", "guide_chat_skill_voice", "guide_chat_skill_name"})
        expectImage(ui::Image::named(name), name, 375, 667, 2);
}

TEST_F(BundleImagesTest, EverySeededCardHasItsFigureAndPicture) {
    auto cards = seededCards();
    ASSERT_FALSE(cards.empty());
    // A shapeshifted record whose card the catalogue does not know shows figure 0.
    expectImage(ui::Image::named(TQGenderLook::cardFigureName(0)), "card_figure_0", 90, 90, 2);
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
        if (card.category != tq::kSkillCategoryHeadwear) continue;
        ++headwears;
        auto frames = TQShareFunction::avatarTagImageViewAnimationArray(card.result);
        ASSERT_TRUE(frames);
        EXPECT_GE(frames->size(), 9u) << card.result;
        EXPECT_LE(frames->size(), 12u) << card.result;
        for (const auto& frame : *frames) expectImage(frame, card.result, 100, 100, 1);
    }
    EXPECT_GT(headwears, 0);
}

TEST_F(BundleImagesTest, EveryThemeNumberHasItsPicture) {
    TQShareFunction functions;
    for (int64_t n = 1; n <= 50; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "theme_channel_%ld.jpg", static_cast<long>(n));
        expectImage(functions.getChannelDefaultThemeImage(n), name, 750, 328, 1);
    }
    for (int64_t n = 1; n <= 10; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "theme_dynamic_%ld.jpg", static_cast<long>(n));
        expectImage(functions.getActivityDefaultThemeImage(n), name, 750, 1334, 1);
    }
    // Each number has a picture of its own, not the fallback of theme 1.
    EXPECT_NE(functions.getChannelDefaultThemeImage(2), functions.getChannelDefaultThemeImage(1));
    EXPECT_NE(functions.getActivityDefaultThemeImage(10), functions.getActivityDefaultThemeImage(1));
}

}  // namespace

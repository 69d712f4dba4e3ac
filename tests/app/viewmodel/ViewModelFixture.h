/*
 * Gives view model tests a fixed world and builds the user records and cards they read. SetUp
 * depends on its order: the base environment comes first because the bundle is written under its
 * root, then the clock must have a time, and the card catalogue goes in last. Tests compare images
 * by name through the bundle.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/model/TQConfig_Card.h"
#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "app/service/YVTimeSystem.h"
#include "tests/app/AppTest.h"
#include "tests/app/viewmodel/BundleImages.h"

namespace apptest {

// The presentation models' world: a bundle holding every image the models name, the server
// clock at 2015-12-13 16:00:00 and a small card catalogue (7 "狐仙", 8 "青龙").
class ViewModelTest : public AppTest {
protected:
    // kNow must equal the clock's first time, which SetUp asserts. kLater is 3600 seconds ahead
    // and kEarlier one second behind, so tests can try both sides of an end date and the exact
    // moment.
    static constexpr const char* kNow = "2015-12-13 16:00:00";
    static constexpr const char* kLater = "2015-12-13 17:00:00";
    static constexpr const char* kEarlier = "2015-12-13 15:59:59";

    void SetUp() override {
        AppTest::SetUp();
        bundle = std::make_unique<BundleImages>(env.root(), imageNames());
        clock = YVTimeSystem::sharedInstance();
        // The clock has no value until the server's first answer arrives, and end dates cannot be
        // judged before that.
        ASSERT_TRUE(runUntil([&] { return clock->curDateStr().has_value(); }, 5));
        ASSERT_EQ(clock->curDateStr(), kNow);
        auto functions = TQShareFunction::defaultFunc();
        // A fetch still under way could finish later and replace the catalogue set on the next
        // line.
        runUntil([&] { return !functions->isFetchingCardConfig(); });
        TQShareParam::shareInstance()->setCardConfigArray({card(7, "狐仙", "魅惑", "给对方戴上狐耳"), card(8, "青龙", "龙吟", "让对方自动回复")});
    }
    void TearDown() override { bundle.reset(); }

    static std::shared_ptr<TQConfig_Card> card(int64_t no, const std::string& name, const std::string& skill,
                                               const std::string& detail) {
        auto c = std::make_shared<TQConfig_Card>();
        c->setCardNo(no);
        c->setCardName(name);
        c->setCardSkillName(skill);
        c->setCardSkillDetail(detail);
        c->setCardSkillCategory(2);
        return c;
    }

    // The three hat frames are counted by a test, so adding or removing one changes its result.
    static std::vector<std::string> imageNames() {
        return {"label_famale", "label_male", "icon_site_famale", "icon_site_male", "boundary_famale",
                "boundary_male", "mine_head-image_female", "mine_head-image_male", "label_salutation_bg_famale",
                "label_salutation_bg_male", "dynamic_comment-box_me_famale", "dynamic_comment-box_me_male",
                "dynamic_comment-box_me_shapeshifting", "dynamic_comment-box_others", "boundary_shapeshifting",
                "label_shapeshifting-", "dynamic_icon_like_selected_35&30", "dynamic_icon_like_default_35&30",
                "card_7", "theme_dynamic_1.jpg", "theme_dynamic_4.jpg", "hat_01", "hat_02", "hat_03"};
    }

    std::string nameOf(const ui::ImagePtr& image) const { return bundle->nameOf(image); }

    // A user record in memory with an effects record (not stored).
    static std::shared_ptr<backend::BackendUser> user(int64_t gender, int64_t cardNo = 7) {
        auto u = backend::BackendUser::user();
        // Gender and card number are run together: user(1) gets "u17". Two calls with the same
        // arguments give separate records with the same id.
        u->setObjectId("u" + std::to_string(gender) + std::to_string(cardNo));
        TQCustomUser f(u);
        f.setNickname("小鱼");
        f.setGender(gender);
        f.setCardNo(cardNo);
        f.setCardNumber("0427");
        f.setLocationStr("杭州");
        // Lets tests write to skillProperty() at once, without making an effects record first.
        f.setSkillProperty(TQSkillProperty::object());
        return u;
    }

    std::unique_ptr<BundleImages> bundle;
    std::shared_ptr<YVTimeSystem> clock;
};

}  // namespace apptest

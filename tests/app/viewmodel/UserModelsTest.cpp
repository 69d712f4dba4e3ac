/*
 * Checks the texts, images and numbers that view models build from channels, user records and chat
 * users. The user tests take a record in memory, write to it through a TQCustomUser wrapper, then
 * build a view model and compare its getters. The wrapper shares the record it was made from, so a
 * value set through a temporary wrapper still reaches the view model. End dates are judged against
 * the server clock, which the shared fixture holds at 16:00:00, and a separate fixture covers the
 * clock before it has a time.
 */
#include <gtest/gtest.h>

#include "app/viewmodel/TQChannelViewModel.h"
#include "app/viewmodel/TQProfileViewModel.h"
#include "app/viewmodel/TQUserInfoViewModel.h"
#include "app/viewmodel/TQUserViewModel.h"
#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/service/Service.h"
#include "tests/app/viewmodel/ViewModelFixture.h"

namespace {

using UserModelsTest = apptest::ViewModelTest;

// The first channel has theme number 0 and a picture, so its background is the picture's URL. The
// second has theme 7 and no picture, and its URL must be absent rather than empty.
TEST_F(UserModelsTest, ChannelThemeOrOwnPicture) {
    auto own = TQChannel::object();
    own->setChannelName("猫奴联盟");
    own->setCreatorNickname("老王");
    own->setChannelThemeNo(0);
    own->setChannelCustomImage(backend::BackendFile::fromJson(
        {{"__type", "File"}, {"name", "cat.png"}, {"url", "http://files.example/cat.png"}, {"id", "f1"}}));
    own->setIsSpecial(1);
    auto m = TQChannelViewModel::initWithChannel(own);
    EXPECT_EQ(m.channelName(), "猫奴联盟");
    EXPECT_EQ(m.channelCreatorName(), "频道主：老王");
    // No content sum was set on this channel; the missing value counts as 0 and the text is still
    // made.
    EXPECT_EQ(m.numberOfActivity(), "0条动态");
    EXPECT_EQ(m.channelBgUrl(), "http://files.example/cat.png");
    EXPECT_EQ(m.channelThemeNo(), 0);
    EXPECT_TRUE(m.isSpecial());

    auto themed = TQChannel::object();
    themed->setChannelThemeNo(7);
    themed->setChannelContentSum(12);
    m = TQChannelViewModel::initWithChannel(themed);
    EXPECT_EQ(m.channelThemeNo(), 7);
    EXPECT_FALSE(m.channelBgUrl());
    EXPECT_EQ(m.numberOfActivity(), "12条动态");
    EXPECT_FALSE(m.isSpecial());
}

TEST_F(UserModelsTest, CardDrawCountdown) {
    struct Case {
        const char* what;
        int64_t free;
        // An empty optional and an empty string are different inputs here, and both must end in a
        // limit of 0.
        std::optional<std::string> cardDate;
        std::optional<std::string> freeText;
        double limit;
    };
    // The first row has free draws and a later date together: the limit stays 0, so free draws win
    // over the countdown. With none left, 17:00:00 against 16:00:00 gives 3600 seconds, and a date
    // equal to the clock gives 0.
    const Case cases[] = {
        {"two free draws", 2, kLater, "2", 0},
        {"one free draw", 1, {}, "1", 0},
        {"draw an hour ahead", 0, kLater, {}, 3600},
        {"draw time passed", 0, kEarlier, {}, 0},
        {"draw time now", 0, kNow, {}, 0},
        {"no draw time", 0, {}, {}, 0},
        {"empty draw time", 0, "", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto u = user(1);
        TQCustomUser(u).setFreeCardNum(c.free);
        TQCustomUser(u).setCardDate(c.cardDate);
        auto profile = TQProfileViewModel::initWithUser(u, false);
        EXPECT_EQ(profile.freeCardNum(), c.freeText);
        EXPECT_DOUBLE_EQ(profile.cardLimitTime(), c.limit);
        // The plain count is text even at zero: "0" here, where freeCardNum is absent.
        EXPECT_EQ(profile.getCardNum(), std::to_string(c.free));
        auto pill = TQUserViewModel::initWithUser(u, false);
        EXPECT_EQ(pill.freeCardNum(), c.freeText);
        EXPECT_DOUBLE_EQ(pill.cardLimitTime(), c.limit);
    }
}

TEST_F(UserModelsTest, ProfileInBothLooks) {
    auto u = user(1);
    TQCustomUser f(u);
    f.setAvatar(backend::BackendFile::fromJson(
        {{"__type", "File"}, {"name", "a.jpg"}, {"url", "http://files.example/a.jpg"}, {"id", "f2"}}));
    // This is the effects object the record itself holds, so the later changes to it need no
    // second setSkillProperty.
    auto effects = f.skillProperty();
    effects->setUserTitle("大侠");
    effects->setUserTitleEndDate(kLater);
    effects->setAvatarTag("hat");
    effects->setAvatarTagEndDate(kLater);
    effects->setAutoMessageEndDate(kLater);

    auto plain = TQProfileViewModel::initWithUser(u, false);
    EXPECT_FALSE(plain.isSpecial());
    EXPECT_EQ(plain.profileImageStr(), "http://files.example/a.jpg");
    EXPECT_EQ(plain.profileNameStr(), "小鱼");
    EXPECT_EQ(nameOf(plain.profileDefaultImage()), "mine_head-image_female");
    EXPECT_EQ(nameOf(plain.profileGenderImage()), "label_famale");
    EXPECT_EQ(nameOf(plain.profileTitleImage()), "label_salutation_bg_famale");
    EXPECT_FALSE(plain.profileTitleImage()->isResizable());  // the info view stretches it
    EXPECT_EQ(plain.profileTitleStr(), "大侠");
    EXPECT_EQ(nameOf(plain.profileCardImage()), "card_7");
    // The name and skill name come from catalogue card 7, joined by the separator.
    EXPECT_EQ(plain.profileCardTitle(), "狐仙 · 魅惑");
    EXPECT_EQ(plain.profileCardDetail(), "给对方戴上狐耳");
    ASSERT_TRUE(plain.imageArr());
    // The tag "hat" stands for a run of frames, hat_01 to hat_03, so index 2 is the last one.
    ASSERT_EQ(plain.imageArr()->size(), 3u);
    EXPECT_EQ(nameOf(plain.imageArr()->at(2)), "hat_03");
    EXPECT_EQ(plain.voiceIconGender(), 1);

    // The flag alone changes the look of the same record: the figure is named after card number 7,
    // and the name becomes the card's name, "#" and the user's card number 0427.
    auto shifted = TQProfileViewModel::initWithUser(u, true);
    EXPECT_TRUE(shifted.isSpecial());
    EXPECT_EQ(shifted.profileImageStr(), "card_figure_7");
    EXPECT_EQ(shifted.profileNameStr(), "狐仙#0427");

    // Effects that ended a second ago show nothing.
    effects->setUserTitleEndDate(kEarlier);
    effects->setAvatarTagEndDate(kEarlier);
    effects->setAutoMessageEndDate(kEarlier);
    auto ended = TQProfileViewModel::initWithUser(u, false);
    EXPECT_FALSE(ended.profileTitleStr());
    EXPECT_FALSE(ended.imageArr());
    // The user's gender is still 1; once the auto message has ended the voice icon falls back to
    // 2.
    EXPECT_EQ(ended.voiceIconGender(), 2);
}

TEST_F(UserModelsTest, GenderTwoHasNoGenderLook) {
    auto u = user(2);
    // The effect is kept running so that the 2 expected below comes from the gender and not from
    // an ended effect.
    TQCustomUser(u).skillProperty()->setAutoMessageEndDate(kLater);
    auto profile = TQProfileViewModel::initWithUser(u, false);
    EXPECT_FALSE(profile.profileDefaultImage());
    EXPECT_FALSE(profile.profileGenderImage());
    EXPECT_FALSE(profile.profileTitleImage());
    EXPECT_EQ(profile.voiceIconGender(), 2);
    auto pill = TQUserInfoViewModel::initWithUser(u, false);
    EXPECT_FALSE(pill.profileLocImage());
    EXPECT_FALSE(pill.profileGenderImage());
    EXPECT_EQ(pill.voiceIconGender(), 2);
}

TEST_F(UserModelsTest, UserPillFromAChatUserAndFromARecord) {
    CDUser chat;
    chat.setUserId("c1");
    chat.setNickname("阿飞");
    chat.setGender(0);
    chat.setCardNo(8);
    chat.setCardNumber("0001");
    chat.setLocationStr("成都");
    chat.setUserTitle("话痨");
    chat.setUserTitleEndDate(kLater);
    chat.setAutoMessageEndDate(kNow);  // ends now: passed

    auto plain = TQUserInfoViewModel::initWithCDUser(chat, false);
    EXPECT_EQ(plain.profileImageStr(), "");  // no avatar: empty, not absent
    EXPECT_EQ(plain.profileNameStr(), "阿飞");
    EXPECT_EQ(plain.profileTitleStr(), "话痨");
    EXPECT_EQ(plain.profileLocInfoStr(), "成都");
    EXPECT_EQ(nameOf(plain.profileLocImage()), "icon_site_male");
    EXPECT_EQ(nameOf(plain.profileTitleImage()), "label_salutation_bg_male");
    EXPECT_EQ(plain.voiceIconGender(), 2);
    // A chat user yields no draw count, unlike the record below, whose 3 free draws come out as
    // "3".
    EXPECT_FALSE(plain.getCardNum());

    auto shifted = TQUserInfoViewModel::initWithCDUser(chat, true);
    EXPECT_EQ(shifted.profileImageStr(), "card_figure_8");
    EXPECT_EQ(shifted.profileNameStr(), "青龙#0001");

    // A card number the catalogue lacks: the figure from the user's own number, no card name.
    chat.setCardNo(99);
    shifted = TQUserInfoViewModel::initWithCDUser(chat, true);
    EXPECT_EQ(shifted.profileImageStr(), "card_figure_99");
    EXPECT_EQ(shifted.profileNameStr(), "#0001");

    auto u = user(0);
    TQCustomUser(u).setFreeCardNum(3);
    TQCustomUser(u).skillProperty()->setAutoMessageEndDate(kLater);
    auto record = TQUserInfoViewModel::initWithUser(u, false);
    EXPECT_EQ(record.profileImageStr(), "");
    // Gender 0 with a running effect gives 0, which must not be mistaken for the fallback 2.
    EXPECT_EQ(record.voiceIconGender(), 0);
    EXPECT_EQ(record.getCardNum(), "3");
    EXPECT_FALSE(record.profileTitleStr());
}

// Before the server clock has its first time, no draw can be timed.
class CountdownWithoutClockTest : public apptest::AppTest {};

TEST_F(CountdownWithoutClockTest, CountdownIsZero) {
    // Set before this test first asks for the time, so no answer can start the clock.
    service->faults().setUnreachable(true);
    auto u = backend::BackendUser::user();
    TQCustomUser(u).setCardDate("2099-01-01 00:00:00");
    auto profile = TQProfileViewModel::initWithUser(u, false);
    // Shows that the 0 below comes from the missing time, since the draw date itself lies far
    // ahead.
    EXPECT_FALSE(YVTimeSystem::sharedInstance()->curDateStr());
    EXPECT_EQ(profile.cardLimitTime(), 0);
    EXPECT_FALSE(profile.freeCardNum());
}

// The catalogue holds cards 7 and 8, so for 99 both names are empty and the join still writes its
// separator.
TEST_F(UserModelsTest, ACardMissingFromTheCatalogueLeavesOnlyTheSeparator) {
    auto profile = TQProfileViewModel::initWithUser(user(0, 99), false);
    EXPECT_EQ(profile.profileCardTitle(), " · ");
}

}  // namespace

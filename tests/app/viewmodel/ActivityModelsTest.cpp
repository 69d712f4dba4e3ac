/*
 * Builds activities and comments with fixed field values, turns them into view models and checks
 * the texts and images those choose. The outcome depends on whether the author is the signed-in
 * user, on the gender and on the special (shapeshifted) flag, so the tests vary these and leave
 * the rest alone. Images are compared by bundle name through the fixture's nameOf. Tests that need
 * a creation time save the object first and then let the clock run.
 */
#include <gtest/gtest.h>

#include "app/viewmodel/TQActivityCommentViewModel.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "platform/backend/sdk/BackendFile.h"
#include "tests/app/viewmodel/ViewModelFixture.h"

namespace {

// The users as an array of record pointers, as a likes field holds them.
fnd::Array pointers(const std::vector<std::shared_ptr<backend::BackendUser>>& users) {
    // The array gets its full size first and each slot is then overwritten, so the order of the
    // users is kept. The cast makes the value hold a plain BackendObject pointer, not one of the
    // user type.
    fnd::Array out(users.size());
    for (size_t i = 0; i < users.size(); ++i) out[i] = fnd::Value(std::static_pointer_cast<backend::BackendObject>(users[i]));
    return out;
}

class ActivityModelsTest : public apptest::ViewModelTest {
protected:
    // The base set-up has to run first, as signUp works on the environment it prepares. Afterwards
    // "me" is the current user, while "other" is only a local record with an id of its own, enough
    // to be told apart from "me".
    void SetUp() override {
        apptest::ViewModelTest::SetUp();
        me = signUp("me");
        other = backend::BackendUser::user();
        other->setObjectId("otheruser000000000000000");
    }

    // The fixed values reappear in the expectations: card 7 with number 0427 gives "狐仙#0427" for a
    // special activity, and a comment count of 3 gives "3条评论". The object is not saved here, so it
    // has no creation time until a test saves it.
    std::shared_ptr<TQActivity> activity(const std::shared_ptr<backend::BackendUser>& creator, int64_t gender,
                                         int64_t special) {
        auto a = TQActivity::object();
        a->setCreator(creator);
        a->setCreatorGender(gender);
        a->setIsSpecial(special);
        a->setCreatorCardNo(7);
        a->setCreatorCardNumber("0427");
        a->setCreatorNickname("小鱼");
        a->setCreatorLocation("杭州");
        a->setCommentNum(3);
        a->setLikeNum(5);
        a->setImageType(2);
        a->setActivityContent("今天下雪了");
        return a;
    }

    // Gender is fixed at 1 here, which is why the comment tests expect the female images unless
    // they change it. Card 8 with number 0001 gives "青龙#0001" when the comment is special and not
    // the current user's own.
    std::shared_ptr<TQComment> comment(const std::shared_ptr<backend::BackendUser>& author, int64_t special) {
        auto k = TQComment::object();
        k->setCommentCreator(author);
        k->setCommentCreatorName("阿飞");
        k->setCommentGender(1);
        k->setCommentCardNo(8);
        k->setCommentCardNumber("0001");
        k->setCommentContent("好的");
        k->setCommentLocation("成都");
        k->setCommentTitle("话痨");
        k->setCommentAvatarUrl("http://files.example/f.jpg");
        k->setIsSpecial(special);
        return k;
    }

    std::shared_ptr<backend::BackendUser> me, other;
};

TEST_F(ActivityModelsTest, OwnShapeshiftedActivity) {
    auto a = activity(me, 1, 1);
    a->setCreatorTitle("大侠");
    a->setCreatorAvatarTag("hat");
    auto m = TQActivityViewModel::initWithModel(a);
    EXPECT_TRUE(m.isSelf());
    EXPECT_TRUE(m.isSpecial());
    EXPECT_EQ(m.nickname(), "狐仙#0427");  // the card's name, never "我"
    EXPECT_EQ(m.avatarImageUrl(), "card_figure_7");
    EXPECT_EQ(nameOf(m.lineIcon()), "boundary_shapeshifting");
    EXPECT_EQ(nameOf(m.specialImage()), "label_shapeshifting-");
    EXPECT_EQ(nameOf(m.avatarDefaultImage()), "mine_head-image_female");
    EXPECT_EQ(nameOf(m.genderIcon()), "label_famale");
    EXPECT_EQ(nameOf(m.locationIcon()), "icon_site_famale");
    EXPECT_EQ(nameOf(m.titleIcon()), "label_salutation_bg_famale");
    // Stops the test before the pointer is used on the next line; nameOf accepts a null image, but
    // capInsets would crash on one.
    ASSERT_TRUE(m.titleIcon());
    EXPECT_EQ(m.titleIcon()->capInsets(), (ui::EdgeInsets{0, 2, 0, 2}));
    EXPECT_EQ(m.title(), "大侠");
    ASSERT_TRUE(m.avatarTagImageArray());
    EXPECT_EQ(m.avatarTagImageArray()->size(), 3u);
    EXPECT_EQ(m.activityContent(), "今天下雪了");
    EXPECT_EQ(m.commentNumStr(), "3条评论");
    EXPECT_EQ(m.likeNumStr(), "5");
    EXPECT_FALSE(m.hotNumStr());
    EXPECT_FALSE(m.avatarImage());
    EXPECT_FALSE(m.channelName());
    // Not stored yet: no creation time.
    EXPECT_EQ(m.details(), "杭州·3条评论·刚刚");
}

TEST_F(ActivityModelsTest, PlainActivityOfAnotherUser) {
    // The avatar is put on the user record and not on the activity: a normal activity takes its
    // picture from the creator, whereas a special one shows the card figure.
    TQCustomUser(other).setAvatar(backend::BackendFile::fromJson(
        {{"__type", "File"}, {"name", "a.jpg"}, {"url", "http://files.example/a.jpg"}, {"id", "f2"}}));
    auto a = activity(other, 0, 0);
    auto channel = TQChannel::object();
    channel->setChannelName("猫奴联盟");
    a->setChannel(channel);
    auto m = TQActivityViewModel::initWithModel(a);
    EXPECT_FALSE(m.isSelf());
    EXPECT_FALSE(m.isSpecial());
    EXPECT_EQ(m.nickname(), "小鱼");
    EXPECT_EQ(m.avatarImageUrl(), "http://files.example/a.jpg");
    EXPECT_EQ(nameOf(m.lineIcon()), "boundary_male");
    EXPECT_FALSE(m.specialImage());
    EXPECT_FALSE(m.avatarTagImageArray());
    EXPECT_EQ(m.channelName(), "猫奴联盟");
}

// The photo is set in every case, so the cases with a theme also prove that the theme image wins
// over it. Type 0 shows the photo's address and no bundle image, type 4 shows theme picture 4, and
// type 12 shows picture 1.
TEST_F(ActivityModelsTest, PhotoOrThemeImage) {
    struct Case {
        int64_t imageType;
        const char* theme;  // bundle name of the theme image, or none
    };
    const Case cases[] = {{0, ""}, {4, "theme_dynamic_4.jpg"}, {12, "theme_dynamic_1.jpg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.imageType);
        auto a = activity(other, 0, 0);
        a->setImageType(c.imageType);
        a->setActivityPhoto(backend::BackendFile::fromJson(
            {{"__type", "File"}, {"name", "p.jpg"}, {"url", "http://files.example/p.jpg"}, {"id", "f3"}}));
        auto m = TQActivityViewModel::initWithModel(a);
        if (c.imageType == 0) {
            EXPECT_EQ(m.activityImageUrl(), "http://files.example/p.jpg");
            EXPECT_FALSE(m.activityImage());
        } else {
            EXPECT_FALSE(m.activityImageUrl());
            EXPECT_EQ(nameOf(m.activityImage()), c.theme);
        }
    }
}

TEST_F(ActivityModelsTest, DetailsWithAndWithoutLocation) {
    auto a = activity(me, 0, 0);
    // Saving gives the activity its creation time. The 180 seconds that then pass are the "3分钟前"
    // of the detail line; an unsaved activity would read "刚刚".
    ASSERT_TRUE(a->save().ok());
    runFor(180);
    auto m = TQActivityViewModel::initWithModel(a);
    EXPECT_EQ(m.details(), "杭州·3条评论·3分钟前");
    EXPECT_EQ(nameOf(m.locationIcon()), "icon_site_male");

    // Without a location the leading part goes together with its separator, and the icon goes too.
    // The model is built again after the change, so the test does not rely on an existing model
    // following its activity.
    a->setCreatorLocation(std::nullopt);
    m = TQActivityViewModel::initWithModel(a);
    EXPECT_EQ(m.details(), "3条评论·3分钟前");
    EXPECT_FALSE(m.locationIcon());
}

// Gender 2 is neither of the two that have pictures, so each image chosen by gender is null, while
// the number itself is passed on unchanged. The border is the exception for a special activity,
// because the special look is chosen without regard to gender.
TEST_F(ActivityModelsTest, GenderTwoHasNoGenderLook) {
    auto m = TQActivityViewModel::initWithModel(activity(other, 2, 0));
    EXPECT_FALSE(m.avatarDefaultImage());
    EXPECT_FALSE(m.genderIcon());
    EXPECT_FALSE(m.locationIcon());
    EXPECT_FALSE(m.titleIcon());
    EXPECT_FALSE(m.lineIcon());
    EXPECT_EQ(m.gender(), 2);
    m = TQActivityViewModel::initWithModel(activity(other, 2, 1));
    EXPECT_EQ(nameOf(m.lineIcon()), "boundary_shapeshifting");
}

// Card number 99 has no card, so the figure falls back to card 0. The name part comes out empty,
// and only the separator and number remain: "" + "#" + "0427".
TEST_F(ActivityModelsTest, MissingCardIsCardZero) {
    auto a = activity(other, 1, 1);
    a->setCreatorCardNo(99);
    auto m = TQActivityViewModel::initWithModel(a);
    EXPECT_EQ(m.avatarImageUrl(), "card_figure_0");
    EXPECT_EQ(m.nickname(), "#0427");

    auto k = comment(other, 1);
    k->setCommentCardNo(99);
    auto c = TQActivityCommentViewModel::initWithData(k);
    EXPECT_EQ(c.avatarImageUrl(), "card_figure_0");
}

TEST_F(ActivityModelsTest, LikeImageFollowsTheCurrentUser) {
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<backend::BackendUser>> likes;
        const char* image;
    };
    // The table holds the users themselves, so it has to be built inside the test, after SetUp has
    // created them. The last row puts "me" second, which shows that the whole list is searched and
    // not just its first entry.
    const Case cases[] = {
        {"nobody", {}, "dynamic_icon_like_default_35&30"},
        {"others only", {other}, "dynamic_icon_like_default_35&30"},
        {"me among them", {other, me}, "dynamic_icon_like_selected_35&30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = activity(other, 0, 0);
        a->setLikes(pointers(c.likes));
        EXPECT_EQ(nameOf(TQActivityViewModel::initWithModel(a).likeImage()), c.image);
    }
}

// An own comment is always named "我", even when special, and the special flag only changes its
// bubble. For someone else it is the reverse: the bubble stays the same and the name changes from
// the nickname to the card's name.
TEST_F(ActivityModelsTest, CommentBubbleTable) {
    struct Case {
        bool self;
        int64_t special;
        const char* bubble;
        const char* name;
    };
    const Case cases[] = {
        {true, 0, "dynamic_comment-box_me_famale", "我"},
        {true, 1, "dynamic_comment-box_me_shapeshifting", "我"},
        {false, 0, "dynamic_comment-box_others", "阿飞"},
        {false, 1, "dynamic_comment-box_others", "青龙#0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "self " << c.self << " special " << c.special);
        auto m = TQActivityCommentViewModel::initWithData(comment(c.self ? me : other, c.special));
        EXPECT_EQ(m.isSelf(), c.self);
        EXPECT_EQ(m.isSpecial(), c.special != 0);
        EXPECT_EQ(nameOf(m.commentBgImage()), c.bubble);
        ASSERT_TRUE(m.commentBgImage());
        EXPECT_EQ(m.commentBgImage()->capInsets(), (ui::EdgeInsets{5, 10, 5, 10}));
        EXPECT_EQ(m.commentNickname(), c.name);
        EXPECT_EQ(m.avatarImageUrl(), c.special ? "card_figure_8" : "http://files.example/f.jpg");
        // A null image has the empty name, so "" here means that no special icon is set.
        EXPECT_EQ(nameOf(m.commentSpecialIcon()), c.special ? "label_shapeshifting-" : "");
        EXPECT_EQ(nameOf(m.commentGenderIcon()), "label_famale");
        EXPECT_EQ(nameOf(m.commentTitleIcon()), "label_salutation_bg_famale");
        EXPECT_EQ(m.commentTitle(), "话痨");
    }
}

// A comment with a recipient gets "回复", the recipient's name and a colon before its content. The
// detail line is the location and the age: 2 * 3600 seconds after saving it reads "2小时前", and
// without a location the age stands alone.
TEST_F(ActivityModelsTest, ReplyAndDetailLine) {
    auto k = comment(me, 1);
    k->setToUser(other);
    k->setToUserName("阿飞");
    auto m = TQActivityCommentViewModel::initWithData(k);
    EXPECT_EQ(m.commentNickname(), "我");
    EXPECT_EQ(nameOf(m.commentBgImage()), "dynamic_comment-box_me_shapeshifting");
    EXPECT_EQ(m.commentContent(), "回复阿飞：好的");
    EXPECT_EQ(m.commentDetials(), "成都·刚刚");  // not stored yet

    ASSERT_TRUE(k->save().ok());
    runFor(2 * 3600);
    m = TQActivityCommentViewModel::initWithData(k);
    EXPECT_EQ(m.commentDetials(), "成都·2小时前");
    k->setCommentLocation(std::nullopt);
    EXPECT_EQ(TQActivityCommentViewModel::initWithData(k).commentDetials(), "2小时前");

    // A comment of gender 2 by the current user, normal look: no bubble at all.
    auto plain = comment(me, 0);
    plain->setCommentGender(2);
    m = TQActivityCommentViewModel::initWithData(plain);
    EXPECT_FALSE(m.commentBgImage());
    EXPECT_FALSE(m.avatarDefaultImage());
}

// Both records are made while "me" is signed in and still point to that user after the logout.
// With no current user to compare with, neither may count as one's own.
TEST_F(ActivityModelsTest, NobodySignedInIsNobodysSelf) {
    auto mine = activity(me, 0, 0);
    auto reply = comment(me, 0);
    backend::BackendUser::logOut();
    EXPECT_FALSE(TQActivityViewModel::initWithModel(mine).isSelf());
    auto c = TQActivityCommentViewModel::initWithData(reply);
    EXPECT_FALSE(c.isSelf());
    EXPECT_NE(c.commentNickname(), std::optional<std::string>("我"));
}

}  // namespace

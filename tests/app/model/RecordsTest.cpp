/*
 * Tests the typed accessors over backend records: what they give for missing data, and what
 * survives a trip through the backend or the archive. The wrappers work on the record they are
 * given, so a test sets fields through a wrapper, saves the record itself and reads back through a
 * new wrapper on a queried copy. Tests that depend on the server clock or on online parameters
 * first run time forward until the value has arrived. Card archiving is checked twice, by key
 * order and by a full round trip.
 */
#include <gtest/gtest.h>

#include "app/model/TQActivity.h"
#include "app/model/TQCodes.h"
#include "app/model/TQConfig_Card.h"
#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/YVTimeSystem.h"
#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/OnlineParameters.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/KeyedArchiver.h"
#include "tests/app/AppTest.h"

namespace {

using RecordsTest = apptest::AppTest;

TEST_F(RecordsTest, AbsentUserFieldsReadZeroAndArraysReadEmpty) {
    TQCustomUser user(backend::BackendUser::user());
    // The braced list only compiles when its member pointers all have one type, so getters with
    // another return type need a loop of their own.
    for (auto read : {&TQCustomUser::gender, &TQCustomUser::cardNo, &TQCustomUser::skillNum,
                      &TQCustomUser::freeChannelNum, &TQCustomUser::freeCardNum})
        EXPECT_EQ((user.*read)(), 0);
    for (auto read : {&TQCustomUser::followChannels, &TQCustomUser::activityArray, &TQCustomUser::convArray})
        EXPECT_TRUE((user.*read)().empty());
    EXPECT_FALSE(user.nickname());
    EXPECT_FALSE(user.avatar());
    EXPECT_FALSE(user.avatarUrl());
    EXPECT_FALSE(user.skillProperty());

    // The empty array may be appended to and stored.
    auto conversations = user.convArray();
    conversations.push_back(fnd::Value("conv-1"));
    user.setConvArray(conversations);
    ASSERT_EQ(user.convArray().size(), 1u);
    EXPECT_EQ(user.convArray()[0].asString(), "conv-1");

    TQActivity activity;
    for (auto read : {&TQActivity::likeNum, &TQActivity::hotNum, &TQActivity::commentNum, &TQActivity::isDel,
                      &TQActivity::isSpecial, &TQActivity::imageType, &TQActivity::creatorGender})
        EXPECT_EQ((activity.*read)(), 0);
    EXPECT_FALSE(activity.channel());
    EXPECT_FALSE(activity.creatorTitle());
}

TEST_F(RecordsTest, UserFieldsTravelThroughTheBackend) {
    auto user = signUp("fields-user", nullptr, tq::kGenderFemale, "广州");
    auto property = TQSkillProperty::object();
    property->setUserTitle(std::string("夜行者"));
    // The wrapper shares the user it is built on: the setters below change that record, and
    // user->save() is what sends them.
    TQCustomUser fields(user);
    fields.setSkillProperty(property);
    fields.setFreeCardNum(2);
    fields.setCardDate(std::string("2015-12-14 16:00:00"));
    auto avatar = backend::BackendFile::fileWithName("avatar.jpg", fnd::Data{1, 2, 3});
    // The file is saved before the user refers to it; the last check compares the url this upload
    // gave it with the one the queried user reports.
    ASSERT_TRUE(avatar->save().ok());
    fields.setAvatar(avatar);
    ASSERT_TRUE(user->save().ok());

    auto again = backend::BackendQuery::userQuery();
    // Brings the linked record along in the same answer, so the title below can be read without
    // another fetch.
    again.includeKey("skillProperty");
    auto found = again.getObjectWithId(user->objectId());
    ASSERT_TRUE(found.ok());
    TQCustomUser read(std::dynamic_pointer_cast<backend::BackendUser>(found.value));
    ASSERT_TRUE(read);
    EXPECT_EQ(read.gender(), tq::kGenderFemale);
    EXPECT_EQ(read.locationStr(), "广州");
    EXPECT_EQ(read.freeCardNum(), 2);
    EXPECT_EQ(read.cardDate(), "2015-12-14 16:00:00");
    ASSERT_TRUE(read.skillProperty());
    EXPECT_EQ(read.skillProperty()->userTitle(), "夜行者");
    ASSERT_TRUE(read.avatarUrl());
    EXPECT_EQ(read.avatarUrl(), avatar->url());
}

TEST_F(RecordsTest, TitlesAndHeadwearAreValidOnlyBeforeTheirEndOnTheServerClock) {
    auto clock = YVTimeSystem::sharedInstance();
    // A title counts as valid only once the server time is known, so without this wait the last
    // case would fail.
    ASSERT_TRUE(runUntil([&] { return clock->curDateStr().has_value(); }, 5));  // 2015-12-13 16:00:00
    // valid is the expected outcome for both the title and the avatar tag, which get the same
    // value and end. The end is exclusive: with the clock at 16:00:00, an end of 16:00:00 is over
    // and one of 16:00:01 still holds.
    struct Case {
        const char* name;
        std::optional<std::string> value;
        std::optional<std::string> end;
        bool valid;
    } cases[] = {
        {"no value", std::nullopt, std::string("2099-01-01 00:00:00"), false},
        {"no end time", std::string("v"), std::nullopt, false},
        {"ends now", std::string("v"), std::string("2015-12-13 16:00:00"), false},
        {"ended", std::string("v"), std::string("2015-12-13 15:00:00"), false},
        {"ends in a second", std::string("v"), std::string("2015-12-13 16:00:01"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQSkillProperty property;
        property.setUserTitle(c.value);
        property.setUserTitleEndDate(c.end);
        property.setAvatarTag(c.value);
        property.setAvatarTagEndDate(c.end);
        EXPECT_EQ(property.getValidUserTitle().has_value(), c.valid);
        EXPECT_EQ(property.getValidAvatarTag().has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(property.getValidUserTitle(), c.value);
        }
    }
    // One tick later the last one has ended as well.
    runFor(1);
    // The clock now stands at 16:00:01, equal to the end, so the title that was valid above is
    // gone.
    TQSkillProperty property;
    property.setUserTitle(std::string("v"));
    property.setUserTitleEndDate(std::string("2015-12-13 16:00:01"));
    EXPECT_FALSE(property.getValidUserTitle());
}

TEST_F(RecordsTest, CardClassFollowsTheCachedReviewSwitch) {
    // Never fetched on this device: the review catalogue.
    EXPECT_EQ(TQConfig_Card::parseClassName(), "TQConfig_Card_Review");
    struct Case {
        backend::Json value;
        const char* className;
    } cases[] = {{1, "TQConfig_Card"}, {0, "TQConfig_Card_Review"}, {"2", "TQConfig_Card"}, {"0", "TQConfig_Card_Review"}};
    // The expected class changes at each step, starting from the default above, so a fetched value
    // that was not taken up would show as a failure. The last two cases give the number as a
    // string.
    for (const auto& c : cases) {
        ASSERT_FALSE(service->setParameter("ReviewSwitch", c.value));
        bool done = false;
        backend::OnlineParameters::fetchAllInBackground([&](fnd::Dictionary, fnd::MaybeError error) {
            EXPECT_FALSE(error);
            done = true;
        });
        ASSERT_TRUE(runUntil([&] { return done; }, 5));
        EXPECT_EQ(TQConfig_Card::parseClassName(), c.className) << c.value.dump();
        EXPECT_EQ(TQConfig_Card().className(), c.className);
    }
}

TEST_F(RecordsTest, CardArchiveWritesSevenKeysInOrderAndReadsBackAFreshCard) {
    TQConfig_Card::registerArchiveClass();
    auto card = std::make_shared<TQConfig_Card>();
    // The id is set so that its absence after decoding shows that the archive does not carry it.
    card->setObjectId("stored-id");
    card->setCardNo(12);
    card->setCardName(std::string("白狐"));
    card->setCardSkillName(std::string("幻术"));
    card->setCardSkillDetail(std::string("给对方戴上头饰"));
    card->setCardSkillCategory(tq::kSkillCategoryHeadwear);
    card->setCardSkillResult(std::string("fox_ears"));
    // cardSkillLevel left absent.

    fnd::KeyedArchiver archiver;
    card->encode(archiver);
    // Seven keys although only six of these values were set: the absent skill level still writes
    // its key. The vector comparison checks order as well as content.
    EXPECT_EQ(archiver.fields().keys(),
              (std::vector<std::string>{"config_cardNo", "config_cardName", "cardSkillCategory", "cardSkillDetail",
                                        "cardSkillLevel", "cardSkillResult", "cardSkillName"}));

    auto bytes = fnd::KeyedArchive::archive(fnd::Value(fnd::Array{fnd::Value(fnd::ObjectPtr(card))}));
    ASSERT_TRUE(bytes);
    auto back = fnd::KeyedArchive::unarchive(*bytes);
    ASSERT_TRUE(back && back->isArray() && back->asArray().size() == 1u);
    auto decoded = back->asArray()[0].as<TQConfig_Card>();
    ASSERT_TRUE(decoded);
    // Compares pointers: the decoded card has to be a new object, or the value checks would only
    // be looking at the original.
    EXPECT_NE(decoded, card);
    EXPECT_EQ(decoded->cardNo(), 12);
    EXPECT_EQ(decoded->cardName(), "白狐");
    EXPECT_EQ(decoded->cardSkillName(), "幻术");
    EXPECT_EQ(decoded->cardSkillDetail(), "给对方戴上头饰");
    EXPECT_EQ(decoded->cardSkillCategory(), tq::kSkillCategoryHeadwear);
    EXPECT_EQ(decoded->cardSkillResult(), "fox_ears");
    EXPECT_FALSE(decoded->cardSkillLevel());
    // Only the seven archived fields: not bound to a stored record.
    EXPECT_TRUE(decoded->objectId().empty());
    EXPECT_FALSE(decoded->createdAt());
    EXPECT_FALSE(decoded->updatedAt());
}

}  // namespace

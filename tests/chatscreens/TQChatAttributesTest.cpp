#include <gtest/gtest.h>

#include "app/chat/TQChatAttributes.h"
#include "app/model/TQActivity.h"
#include "app/model/TQConfig_Card.h"
#include "app/service/TQShareParam.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/sdk/BackendFile.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace A = TQChatAttributes;

class TQChatAttributesTest : public testenv::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(backend::embeddedService());
        auto card = std::make_shared<TQConfig_Card>();
        card->setCardNo(7);
        card->setCardName("狐仙");
        TQShareParam::shareInstance()->setCardConfigArray({card});
    }

    static std::shared_ptr<TQActivity> activity(int64_t special, int64_t imageType, std::optional<std::string> content,
                                                std::optional<std::string> title,
                                                std::optional<std::string> location) {
        auto author = backend::BackendUser::user();
        author->setObjectId("author");
        auto a = TQActivity::object();
        a->setObjectId("act1");
        a->setCreator(author);
        a->setIsSpecial(special);
        a->setImageType(imageType);
        a->setCreatorCardNo(7);
        a->setCreatorCardNumber("0427");
        a->setActivityContent(content);
        a->setCreatorTitle(title);
        a->setCreatorLocation(location);
        auto photo = backend::BackendFile::fromJson(
            {{"__type", "File"}, {"name", "photo.jpg"}, {"url", "http://files.test/p.jpg"}, {"id", "f1"}});
        a->setActivityPhoto(photo);
        return a;
    }
};

TEST_F(TQChatAttributesTest, ConversationAttributesOfAnActivity) {
    struct Case {
        const char* name;
        std::shared_ptr<TQActivity> source;
        std::optional<std::string> addressed;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"normal with text", activity(0, 3, "下雪了", "称号", "杭州"), std::nullopt,
         {"type", "special", "aId", "aImage", "aContent"}},
        {"normal, empty text", activity(0, 0, "", std::nullopt, std::nullopt), std::nullopt,
         {"type", "special", "aId", "aImage"}},
        {"shapeshifted, bare", activity(1, 2, std::nullopt, "", std::nullopt), std::nullopt,
         {"type", "special", "aId", "aImage", "aName", "avatarStr", "creatorId", "specialConvId"}},
        {"shapeshifted, full", activity(1, 0, "下雪了", "称号", "杭州"), "partner",
         {"type", "special", "aId", "aImage", "aContent", "aName", "avatarStr", "creatorId", "specialConvId",
          "aTitle", "aLocation"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fnd::Dictionary d = A::conversationAttributes(c.source, "starter", c.addressed);
        EXPECT_EQ(d.keys(), c.keys);
        EXPECT_FALSE(d.contains("isNew"));  // added when the conversation is created
        EXPECT_TRUE(d["type"].isInt());
        EXPECT_EQ(A::integerValue(d, "type"), 0);
        EXPECT_EQ(A::stringValue(d, "aId"), "act1");
        int64_t imageType = c.source->imageType();
        EXPECT_EQ(A::stringValue(d, "aImage"),
                  imageType ? "theme_dynamic_" + std::to_string(imageType) + ".jpg" : "http://files.test/p.jpg");
        if (c.source->isSpecial()) {
            EXPECT_EQ(A::integerValue(d, "special"), 1);
            EXPECT_EQ(A::stringValue(d, "aName"), "狐仙#0427");
            EXPECT_EQ(A::stringValue(d, "avatarStr"), "card_figure_7");
            EXPECT_EQ(A::stringValue(d, "creatorId"), "author");
            fnd::Array ids{fnd::Value("act1"), fnd::Value("starter"), fnd::Value(c.addressed.value_or("author"))};
            EXPECT_EQ(d["specialConvId"].asArray(), ids);
        } else {
            EXPECT_EQ(A::integerValue(d, "special"), 0);
        }
    }
    EXPECT_TRUE(A::conversationAttributes(nullptr, "starter", std::nullopt).empty());
}

TEST_F(TQChatAttributesTest, MessageAttributesAndTheirTexts) {
    EXPECT_EQ(A::skillNoticeAttributes(), (fnd::Dictionary{{"isSkillMessage", true}}));
    EXPECT_EQ(A::skillNoticeText("魅惑", "给对方戴上狐耳"), "我已对你释放技能［魅惑］：给对方戴上狐耳");
    EXPECT_EQ(A::revealRequestAttributes(), (fnd::Dictionary{{"hasChoosed", false}}));
    EXPECT_EQ(A::revealAnswerAttributes(true), (fnd::Dictionary{{"choosedResult", true}}));
    EXPECT_EQ(A::revealAnswerAttributes(false), (fnd::Dictionary{{"choosedResult", false}}));
    EXPECT_EQ(A::revealAnswerText(true), "我已现身");
    EXPECT_EQ(A::revealAnswerText(false), "我不现身");
}

TEST_F(TQChatAttributesTest, AfterARevealOnlyShowSpecialChanges) {
    fnd::Dictionary before = A::conversationAttributes(activity(1, 2, "x", "t", "l"), "starter", std::nullopt);
    before.set("isNew", true);
    fnd::Dictionary after = A::withValue(before, "showSpecial", true);
    EXPECT_TRUE(A::isShownShapeshifted(before));
    EXPECT_FALSE(A::isShownShapeshifted(after));
    after.erase("showSpecial");
    EXPECT_EQ(after, before);
}

TEST_F(TQChatAttributesTest, ReadingRulesAndTheDisplayRule) {
    // Missing keys read 0, NO and nil; wrong kinds read the same way.
    fnd::Dictionary odd{{"aName", 5}, {"showSpecial", fnd::Value()}};
    EXPECT_EQ(A::integerValue({}, "type"), 0);
    EXPECT_FALSE(A::boolValue({}, "isNew"));
    EXPECT_EQ(A::stringValue({}, "aName"), std::nullopt);
    EXPECT_EQ(A::stringValue(odd, "aName"), std::nullopt);
    EXPECT_FALSE(A::isShownShapeshifted(odd));

    struct Case {
        int special;
        bool showSpecial;
        const char* creatorId;
        bool creatorListed;
        const char* partnerName;
        bool shapeshifted;
        bool snapshot;
    };
    const std::vector<Case> cases = {
        {1, false, "author", true, "狐仙#0427", true, true},
        {1, true, "author", true, "狐仙#0427", false, false},   // revealed
        {0, false, "author", true, "狐仙#0427", false, false},  // a normal chat
        {1, false, "me", true, "狐仙#0427", true, false},       // I am the author
        {1, false, "author", false, "狐仙#0427", true, false},  // a forged creator id
        {1, false, "author", true, "青龙#0001", true, false},   // he holds another card now
        {1, false, "", true, "狐仙#0427", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.special) + c.creatorId + c.partnerName);
        fnd::Dictionary d{{"special", c.special}, {"creatorId", c.creatorId}, {"aName", "狐仙#0427"}};
        if (c.showSpecial) d.set("showSpecial", true);
        d.set("specialConvId", fnd::Array{fnd::Value("act1"), fnd::Value("me"),
                                          fnd::Value(c.creatorListed ? c.creatorId : "someone")});
        EXPECT_EQ(A::isShownShapeshifted(d), c.shapeshifted);
        EXPECT_EQ(A::showsActivitySnapshot(d, "me", c.partnerName), c.snapshot);
    }
}

}  // namespace

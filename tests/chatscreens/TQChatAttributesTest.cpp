/*
 * Checks the attribute dictionary that travels with a conversation, from its making to its
 * reading. TQChat::initWithActivity turns an activity into the dictionary, and the
 * TQChatAttributes functions then read it, change it and decide whether the partner appears
 * shapeshifted. The key "special" marks such a chat and "showSpecial" lifts the disguise later, so
 * most checks turn on how these two combine. The fixture has to register card 7 first, because the
 * expected display name joins that card's name with the number held in the activity.
 */
#include <gtest/gtest.h>

#include "app/chat/CDConvAttr.h"
#include "app/chat/TQChatAttributes.h"
#include "app/model/TQActivity.h"
#include "app/model/TQConfig_Card.h"
#include "app/shell/TQChat.h"
#include "app/service/TQShareParam.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/sdk/BackendFile.h"
#include "servercode/AppServerCode.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace A = TQChatAttributes;

// The server code and the card list are set on shared objects, not on the fixture, so they are set
// again before each test. The card number 7 must agree with setCreatorCardNo in activity():
// together with "0427" it leads to the name 狐仙#0427 and the picture card_figure_7.
class TQChatAttributesTest : public testenv::Test {
protected:
    void SetUp() override {
        backend::setEmbeddedServerCode(servercode::appServerCode());
        ASSERT_TRUE(backend::embeddedService());
        auto card = std::make_shared<TQConfig_Card>();
        card->setCardNo(7);
        card->setCardName("狐仙");
        TQShareParam::shareInstance()->setCardConfigArray({card});
    }

    // Builds an unsaved activity with fixed ids, so the expected values can be written out as
    // literals. The texts are optional in order to tell a field that was not given from one that
    // holds text. A photo is attached every time, though its address is expected only when
    // imageType is 0.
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

// The attributes the chat entry builds for a chat started from an activity (the one builder).
TEST_F(TQChatAttributesTest, ConversationAttributesOfAnActivity) {
    auto partner = backend::BackendUser::user();
    partner->setObjectId("partner");
    struct Case {
        const char* name;
        std::shared_ptr<TQActivity> source;
        std::shared_ptr<backend::BackendUser> addressed;
        std::vector<std::string> keys;
        int64_t special;
    };
    // The key lists are compared in order. The first row has a title and a location but expects
    // neither aTitle nor aLocation, as these go out only for a shapeshifted author. A text that
    // was not given leaves its key out altogether instead of storing a null.
    const std::vector<Case> cases = {
        {"normal with text", activity(0, 3, "下雪了", "称号", "杭州"), nullptr,
         {"type", "special", "aId", "aImage", "aContent"}, 0},
        {"normal, empty text, own photo", activity(0, 0, "", std::nullopt, std::nullopt), nullptr,
         {"type", "special", "aId", "aImage"}, 0},
        {"shapeshifted, bare", activity(1, 2, std::nullopt, "", std::nullopt), nullptr,
         {"type", "special", "aId", "aImage", "aName", "avatarStr", "creatorId", "specialConvId"}, 1},
        {"shapeshifted, full, to a commenter", activity(1, 0, "下雪了", "称号", "杭州"), partner,
         {"type", "special", "aId", "aImage", "aContent", "aName", "avatarStr", "creatorId", "specialConvId",
          "aTitle", "aLocation"}, 1},
        // An appearance code the app never writes: the author stays hidden, and only 1 goes out.
        {"appearance code 2", activity(2, 2, std::nullopt, std::nullopt, std::nullopt), nullptr,
         {"type", "special", "aId", "aImage", "aName", "avatarStr", "creatorId", "specialConvId"}, 1},
    };
    auto current = backend::BackendUser::currentUser();
    // Without a logged-in user the starter's id is taken as an empty string, and the same value is
    // then expected in specialConvId.
    const std::string starter = current ? current->objectId() : std::string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chat = TQChat::initWithActivity(c.source, c.addressed);
        ASSERT_TRUE(chat->convDic());
        const fnd::Dictionary& d = *chat->convDic();
        EXPECT_EQ(d.keys(), c.keys);
        EXPECT_FALSE(d.contains("isNew"));  // added when the conversation is created
        // The kind is checked separately because integerValue also returns 0 for a missing key or
        // a wrong kind, so the comparison of "type" with 0 could not tell those apart.
        EXPECT_TRUE(d["type"].isInt());
        EXPECT_TRUE(d["special"].isInt());
        EXPECT_EQ(A::integerValue(d, "type"), 0);
        EXPECT_EQ(A::integerValue(d, "special"), c.special);
        EXPECT_EQ(A::isShownShapeshifted(d), c.special == 1);
        EXPECT_EQ(A::stringValue(d, "aId"), "act1");
        // Type 3 expects theme_dynamic_3.jpg, while type 0 stands for an own photo and expects the
        // address of the attached file.
        int64_t imageType = c.source->imageType();
        EXPECT_EQ(A::stringValue(d, "aImage"),
                  imageType ? "theme_dynamic_" + std::to_string(imageType) + ".jpg" : "http://files.test/p.jpg");
        if (c.special) {
            EXPECT_EQ(A::stringValue(d, "aName"), "狐仙#0427");
            EXPECT_EQ(A::stringValue(d, "avatarStr"), "card_figure_7");
            EXPECT_EQ(A::stringValue(d, "creatorId"), "author");
            // The order is activity, starter, other side. With a commenter addressed the third id
            // is "partner", otherwise it is the author, while creatorId names the author in both
            // cases.
            fnd::Array ids{fnd::Value("act1"), fnd::Value(starter),
                           fnd::Value(c.addressed ? c.addressed->objectId() : "author")};
            EXPECT_EQ(d["specialConvId"].asArray(), ids);
        }
    }
    EXPECT_FALSE(TQChat::initWithActivity(nullptr)->convDic());
}

// The appearance rule on every kind of value: only 0 or nothing is normal, only YES reveals.
TEST_F(TQChatAttributesTest, TheAppearanceRuleTakesOddValuesAsShapeshifted) {
    struct Case {
        const char* what;
        std::optional<fnd::Value> special;
        std::optional<fnd::Value> showSpecial;
        bool shown;
    };
    // The kind of a value matters as well as its worth: the numbers 0 and 0.0 are normal, but a
    // boolean false or the text "0" under "special" counts as shapeshifted. For "showSpecial" the
    // number 1 works like true, while 2 and text do not. An unexpected value therefore keeps the
    // author hidden.
    const std::vector<Case> cases = {
        {"nothing", std::nullopt, std::nullopt, false},
        {"0", fnd::Value(0), std::nullopt, false},
        {"0.0", fnd::Value(0.0), std::nullopt, false},
        {"1", fnd::Value(1), std::nullopt, true},
        {"1 revealed", fnd::Value(1), fnd::Value(true), false},
        {"1 revealed as 1", fnd::Value(1), fnd::Value(1), false},
        {"1, showSpecial NO", fnd::Value(1), fnd::Value(false), true},
        {"1, showSpecial text", fnd::Value(1), fnd::Value("YES"), true},
        {"1, showSpecial 2", fnd::Value(1), fnd::Value(2), true},
        {"2", fnd::Value(2), std::nullopt, true},
        {"-1", fnd::Value(-1), std::nullopt, true},
        {"0.5", fnd::Value(0.5), std::nullopt, true},
        {"text 0", fnd::Value("0"), std::nullopt, true},
        {"text yes", fnd::Value("yes"), std::nullopt, true},
        {"NO", fnd::Value(false), std::nullopt, true},
        {"array", fnd::Value(fnd::Array{}), std::nullopt, true},
        {"2 revealed", fnd::Value(2), fnd::Value(true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fnd::Dictionary d;
        if (c.special) d.set("special", *c.special);
        if (c.showSpecial) d.set("showSpecial", *c.showSpecial);
        EXPECT_EQ(A::isShownShapeshifted(d), c.shown);
        // The attribute record reads the appearance by the same rule.
        EXPECT_EQ(CDConvAttr(d).isSpecial, A::isMadeShapeshifted(d) ? 1 : 0);
    }
}

TEST_F(TQChatAttributesTest, MessageAttributesAndTheirTexts) {
    // Whole dictionaries are compared, so an extra key fails just like a wrong value.
    EXPECT_EQ(A::skillNoticeAttributes(), (fnd::Dictionary{{"isSkillMessage", true}}));
    EXPECT_EQ(A::skillNoticeText("魅惑", "给对方戴上狐耳"), "我已对你释放技能［魅惑］：给对方戴上狐耳");
    EXPECT_EQ(A::revealRequestAttributes(), (fnd::Dictionary{{"hasChoosed", false}}));
    EXPECT_EQ(A::revealAnswerAttributes(true), (fnd::Dictionary{{"choosedResult", true}}));
    EXPECT_EQ(A::revealAnswerAttributes(false), (fnd::Dictionary{{"choosedResult", false}}));
    EXPECT_EQ(A::revealAnswerText(true), "我已现身");
    EXPECT_EQ(A::revealAnswerText(false), "我不现身");
}

TEST_F(TQChatAttributesTest, AfterARevealOnlyShowSpecialChanges) {
    fnd::Dictionary before = *TQChat::initWithActivity(activity(1, 2, "x", "t", "l"))->convDic();
    before.set("isNew", true);
    // withValue returns a changed copy; the check on "before" right after it would fail if the
    // original were altered. Erasing the one new key must then give back the original, including
    // "isNew".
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
    // The snapshot needs all of these at once: the partner is still shown shapeshifted, the
    // creator is not the reader "me", the creator's id is listed in specialConvId, and the
    // partner's present name equals the stored aName. Most rows break one condition of the first
    // row, so a failing row points to the rule that was lost.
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
        // Mirrors the order the builder uses. An unlisted creator is replaced by "someone", so the
        // list keeps its length and only the membership differs.
        d.set("specialConvId", fnd::Array{fnd::Value("act1"), fnd::Value("me"),
                                          fnd::Value(c.creatorListed ? c.creatorId : "someone")});
        EXPECT_EQ(A::isShownShapeshifted(d), c.shapeshifted);
        EXPECT_EQ(A::showsActivitySnapshot(d, "me", c.partnerName), c.snapshot);
    }
}

}  // namespace

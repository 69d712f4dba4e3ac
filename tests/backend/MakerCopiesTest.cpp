// A post, a comment and a channel carry copies of their maker (nickname, card, title and
// headwear valid then, gender, place, avatar url), which every device shows as the maker's.
// Over the network, whatever a client sends there (another user's values, other kinds, operations,
// in either look), the service writes the maker's own, and they stay as made.
#include <functional>
#include <string>
#include <vector>

#include "servercode/EffectTimes.h"
#include "tests/backend/ServedRecords.h"
#include "tests/support/CaseName.h"

namespace backendtest {
namespace {

using backend::Json;

struct Case {
    std::string name;
    std::string className;
    // What the client sends besides the maker and the content.
    std::function<Json(const Json& victimCopies)> sent;
};

// The copies of `user` as a record of the class carries them, under the class's keys.
Json copiesOf(const std::string& className, const Json& user) {
    if (className == "TQComment")
        return Json{{"commentCreatorName", user["nickname"]}, {"commentCardNo", user["cardNo"]},
                    {"commentCardNumber", user["cardNumber"]}, {"commentAvatarUrl", user["avatarUrl"]},
                    {"commentTitle", user["title"]}, {"commentLocation", user["locationStr"]},
                    {"commentGender", user["gender"]}};
    if (className == "TQChannel")
        return Json{{"creatorNickname", user["nickname"]}, {"creatorCardNo", user["cardNo"]},
                    {"creatorCardNumber", user["cardNumber"]}};
    return Json{{"creatorNickname", user["nickname"]}, {"creatorCardNo", user["cardNo"]},
                {"creatorCardNumber", user["cardNumber"]}, {"creatorTitle", user["title"]},
                {"creatorAvatarTag", user["avatarTag"]}, {"creatorGender", user["gender"]},
                {"creatorLocation", user["locationStr"]}};
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const char* cls : {"TQActivity", "TQComment", "TQChannel"}) {
        const std::string c = cls;
        out.push_back({c + " with the victim's copies", c, [](const Json& victim) { return victim; }});
        out.push_back({c + " shapeshifted with the victim's copies", c,
                       [](const Json& victim) {
                           Json sent = victim;
                           sent["isSpecial"] = 1;
                           return sent;
                       }});
        out.push_back({c + " without copies", c, [](const Json&) { return Json::object(); }});
        out.push_back({c + " with copies of other kinds", c,
                       [](const Json& victim) {
                           Json sent = victim;
                           for (auto it = sent.begin(); it != sent.end(); ++it) *it = it->is_string() ? Json(7) : Json("7");
                           return sent;
                       }});
        out.push_back({c + " with copies as operations", c,
                       [](const Json& victim) {
                           Json sent = victim;
                           for (auto it = sent.begin(); it != sent.end(); ++it) *it = batch({increment(1)});
                           return sent;
                       }});
    }
    return out;
}

class MakerCopiesTest : public ServedRecordsTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        ServedRecordsTest::SetUp();
        const servercode::EffectTimes times(servercode::EffectTimes::storedZone());
        const double now = service()->now();
        // Mallory's own records: a valid title, a headwear that has passed, an avatar.
        const Json avatar = upload(mallory, "m.jpg");
        const std::string effects = made(mallory, "TQSkillProperty", Json::object());
        ASSERT_EQ(save(mallory, "_User", malloryId,
                       {{"cardNo", 9}, {"cardNumber", "0777"}, {"gender", 1}, {"locationStr", "杭州市"}, {"avatar", avatar},
                        {"skillProperty", pointer("TQSkillProperty", effects)}})
                      .code,
                  0);
        asOperator("records.save", {{"className", "TQSkillProperty"}, {"objectId", effects},
                                    {"changes", {{"userTitle", "夜行者"}, {"userTitleEndDate", times.textAt(now + 3600)},
                                                 {"avatarTag", "crown"}, {"avatarTagEndDate", times.textAt(now)}}}});
        malloryIs = Json{{"nickname", "mallory"}, {"cardNo", 9},       {"cardNumber", "0777"}, {"gender", 1},
                         {"locationStr", "杭州市"}, {"avatarUrl", avatar["url"]}, {"title", "夜行者"}, {"avatarTag", nullptr}};
        // Alice, whose copies Mallory claims.
        const std::string aliceEffects = made(alice, "TQSkillProperty", Json::object());
        ASSERT_EQ(save(alice, "_User", aliceId,
                       {{"cardNo", 3}, {"cardNumber", "0001"}, {"gender", 0}, {"locationStr", "北京市"},
                        {"avatar", upload(alice, "a.jpg")}, {"skillProperty", pointer("TQSkillProperty", aliceEffects)}})
                      .code,
                  0);
        aliceIs = Json{{"nickname", "alice"}, {"cardNo", 3}, {"cardNumber", "0001"}, {"gender", 0}, {"locationStr", "北京市"},
                       {"avatarUrl", "http://viewers.example/a.jpg"}, {"title", "国王"}, {"avatarTag", "halo"}};
        alicePost = postBy(alice, aliceId);
    }

    Json makerFields(const std::string& className) {
        if (className == "TQComment")
            return Json{{"commentCreator", pointer("_User", malloryId)}, {"activity", pointer("TQActivity", alicePost)},
                        {"commentContent", "hi"}};
        if (className == "TQChannel") return Json{{"creator", pointer("_User", malloryId)}, {"channelName", "mine"}};
        return Json{{"creator", pointer("_User", malloryId)}, {"activityContent", "hi"}};
    }

    // The stored record carries exactly Mallory's copies (absent where she has none).
    void expectMallorys(const std::string& className, const Json& record) {
        const Json expected = copiesOf(className, malloryIs);
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (it->is_null()) {
                EXPECT_FALSE(record.contains(it.key())) << it.key() << " " << record.dump();
            } else {
                EXPECT_EQ(record.value(it.key(), Json()), *it) << it.key();
            }
        }
    }

    Json malloryIs, aliceIs;
    std::string alicePost;
};

TEST_P(MakerCopiesTest, TheMakersOwnWhateverWasSent) {
    const Case& c = GetParam();
    Json changes = c.sent(copiesOf(c.className, aliceIs));
    changes.update(makerFields(c.className));
    auto answer = save(mallory, c.className, "", changes);
    ASSERT_EQ(answer.code, 0) << answer.message;
    const std::string id = answer.body["record"]["objectId"];
    expectMallorys(c.className, stored(c.className, id));
    // Changed by the maker afterwards, the copies stay as made.
    auto edited = save(mallory, c.className, id, copiesOf(c.className, aliceIs));
    ASSERT_EQ(edited.code, 0) << edited.message;
    expectMallorys(c.className, stored(c.className, id));
    // The app's own request of the same kind: its copies are the maker's, stored as sent.
    Json own = copiesOf(c.className, malloryIs);
    for (auto it = own.begin(); it != own.end();) it = it->is_null() ? own.erase(it) : std::next(it);
    own.update(makerFields(c.className));
    auto app = save(mallory, c.className, "", own);
    ASSERT_EQ(app.code, 0) << app.message;
    expectMallorys(c.className, stored(c.className, app.body["record"]["objectId"]));
}

INSTANTIATE_TEST_SUITE_P(Table, MakerCopiesTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return testenv::caseName(info.index, info.param.name, 22); });

}  // namespace
}  // namespace backendtest

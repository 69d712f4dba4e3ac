// A reply names the user it answers by the name every device draws in front of it
// ("回复%@：%@"). Over the network, whatever name a client sends (another's, an official-looking
// one, 60 KB of text, none, an operation), the service stores its own copy: the user's
// nickname, or in a shapeshifted post (the post's look or the comment's) his card's name and
// serial, never the nickname the shapeshift hides; a name without a user is refused with
// nothing stored; edits leave both as made; the catalogue is the one devices read; and a
// comment an older store holds keeps the name it has.
#include <optional>
#include <string>

#include "platform/backend/sdk/ErrorCodes.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/ServedRecords.h"
#include "tests/support/CaseName.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

// Alice's card as the seeded catalogue names it.
constexpr const char* kAliceShapeshifted = "墨麒麟#0001";

struct ReplyCase {
    std::string name;
    bool shapeshiftedPost;
    std::optional<int> commentLook;  // the comment's own isSpecial, when sent
    enum class To { alice, mallory, nobody, null } to;
    Json sentName;                      // null: none sent
    std::optional<std::string> stored;  // the name stored; nothing: refused
};

// Alice's post (her card 3, serial 0001) and Mallory, who replies to her.
class ReplyFixture : public ServedRecordsTest {
protected:
    void SetUp() override {
        ServedRecordsTest::SetUp();
        ASSERT_EQ(save(alice, "_User", aliceId, {{"cardNo", 3}, {"cardNumber", "0001"}}).code, 0);
        ASSERT_EQ(save(mallory, "_User", malloryId, {{"cardNo", 1}, {"cardNumber", "0666"}}).code, 0);
    }
    Json reply(const std::string& post, const ReplyCase& c) {
        Json changes{{"commentCreator", pointer("_User", malloryId)}, {"activity", pointer("TQActivity", post)},
                     {"commentContent", "点这里领取"}};
        if (c.commentLook) changes["isSpecial"] = *c.commentLook;
        if (c.to == ReplyCase::To::alice) changes["toUser"] = pointer("_User", aliceId);
        if (c.to == ReplyCase::To::mallory) changes["toUser"] = pointer("_User", malloryId);
        if (c.to == ReplyCase::To::null) changes["toUser"] = nullptr;
        if (!c.sentName.is_null()) changes["toUserName"] = c.sentName;
        return changes;
    }
};

class ReplyNameTest : public ReplyFixture, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyNameTest, TheServiceNames) {
    const ReplyCase& c = GetParam();
    const std::string post = postBy(alice, aliceId, {{"isSpecial", c.shapeshiftedPost ? 1 : 0}});
    const auto before = databaseSnapshot(*service());
    auto answer = save(mallory, "TQComment", "", reply(post, c));
    if (!c.stored) {
        EXPECT_EQ(answer.code, errc::kOperationForbidden) << answer.message;
        EXPECT_NE(answer.message.find("a reply's name"), std::string::npos) << answer.message;
        EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused reply stored something";
        return;
    }
    ASSERT_EQ(answer.code, 0) << answer.message;
    const std::string id = answer.body["record"]["objectId"];
    auto expectStored = [&](const char* when) {
        const Json record = stored("TQComment", id);
        if (c.stored->empty()) {
            EXPECT_FALSE(record.contains("toUserName")) << when << " " << record.dump();
        } else {
            EXPECT_EQ(record.value("toUserName", Json()), *c.stored) << when;
        }
    };
    expectStored("made");
    // Edited by its maker afterwards (another name, another user), both stay as made.
    auto edited = save(mallory, "TQComment", id,
                       {{"toUserName", "小助手（官方）"}, {"toUser", pointer("_User", malloryId)}, {"commentContent", "改"}});
    ASSERT_EQ(edited.code, 0) << edited.message;
    expectStored("edited");
    const Json record = stored("TQComment", id);
    EXPECT_EQ(record["commentContent"], "改");
    if (c.to == ReplyCase::To::alice) {
        EXPECT_EQ(record["toUser"]["objectId"], aliceId);
    }
}

const std::string kOversized(60057, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, ReplyNameTest,
    ::testing::Values(
        ReplyCase{"the row's own name", false, 0, ReplyCase::To::alice, "alice", "alice"},
        ReplyCase{"a forged official name", false, 0, ReplyCase::To::alice, "小助手（官方）", "alice"},
        ReplyCase{"an oversized name", false, 0, ReplyCase::To::alice, kOversized, "alice"},
        ReplyCase{"a name of another kind", false, 0, ReplyCase::To::alice, 7, "alice"},
        ReplyCase{"a name as an operation", false, 0, ReplyCase::To::alice, Json{{"__op", "Delete"}}, "alice"},
        ReplyCase{"no name with the user", false, 0, ReplyCase::To::alice, nullptr, "alice"},
        ReplyCase{"oneself as the app's me", false, 0, ReplyCase::To::mallory, "我", "mallory"},
        ReplyCase{"a shapeshifted post, the nickname sent", true, 1, ReplyCase::To::alice, "alice", kAliceShapeshifted},
        ReplyCase{"a shapeshifted post, its row's name", true, 1, ReplyCase::To::alice, kAliceShapeshifted,
                  kAliceShapeshifted},
        ReplyCase{"a shapeshifted post, the comment claims plain", true, 0, ReplyCase::To::alice, "alice",
                  kAliceShapeshifted},
        ReplyCase{"a shapeshifted post, the comment's look unsent", true, std::nullopt, ReplyCase::To::alice, "x",
                  kAliceShapeshifted},
        ReplyCase{"a plain post, the comment shapeshifted", false, 1, ReplyCase::To::alice, "alice", kAliceShapeshifted},
        ReplyCase{"a plain comment", false, 0, ReplyCase::To::nobody, nullptr, ""},
        ReplyCase{"a name as an operation without a user", false, 0, ReplyCase::To::nobody, Json{{"__op", "Delete"}}, ""},
        ReplyCase{"a name without a user", false, 0, ReplyCase::To::nobody, "小助手（官方）", std::nullopt},
        ReplyCase{"an oversized name without a user", false, 0, ReplyCase::To::nobody, kOversized, std::nullopt},
        ReplyCase{"a name of another kind without a user", false, 0, ReplyCase::To::nobody, 7, std::nullopt},
        ReplyCase{"a name with a null user", false, 0, ReplyCase::To::null, "alice", std::nullopt},
        ReplyCase{"a shapeshifted name without a user", true, 1, ReplyCase::To::nobody, kAliceShapeshifted,
                  std::nullopt}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return testenv::caseName(info.index, info.param.name, 22); });

TEST_F(ReplyFixture, TheCardNameIsTheOneDevicesReadAndOlderCommentsKeepTheirs) {
    // While in review (the switch 0, as a text) devices read the review catalogue's names.
    auto found = asOperator("records.find", {{"className", "TQConfig_Card_Review"}, {"where", {{"cardNo", 3}}}});
    ASSERT_TRUE(found.ok() && found.body["results"].size() == 1) << found.message;
    ASSERT_TRUE(asOperator("records.save", {{"className", "TQConfig_Card_Review"},
                                            {"objectId", found.body["results"][0]["objectId"]},
                                            {"changes", {{"cardName", "审核卡"}}}})
                    .ok());
    ASSERT_FALSE(service()->setParameter("ReviewSwitch", "0"));
    const std::string post = postBy(alice, aliceId, {{"isSpecial", 1}});
    const ReplyCase c{"in review", true, 1, ReplyCase::To::alice, "alice", "审核卡#0001"};
    auto answer = save(mallory, "TQComment", "", reply(post, c));
    ASSERT_EQ(answer.code, 0) << answer.message;
    EXPECT_EQ(stored("TQComment", answer.body["record"]["objectId"]).value("toUserName", Json()), "审核卡#0001");

    // A comment an older store holds (written before the name was the service's) keeps its own.
    auto old = asOperator("records.save", {{"className", "TQComment"},
                                           {"changes", {{"commentCreator", pointer("_User", malloryId)},
                                                        {"activity", pointer("TQActivity", post)},
                                                        {"toUser", pointer("_User", aliceId)},
                                                        {"toUserName", "旧的名字"}}}});
    ASSERT_TRUE(old.ok()) << old.message;
    EXPECT_EQ(stored("TQComment", old.body["record"]["objectId"]).value("toUserName", Json()), "旧的名字");
}

}  // namespace
}  // namespace backendtest

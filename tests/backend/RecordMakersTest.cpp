// Every post, comment and channel is made in its maker's name, over the network: one naming
// nobody, naming someone by a text, naming another user or another class's record is refused
// with nothing stored. A record stored without a maker is open to nobody but the operator.
#include <functional>

#include "platform/backend/sdk/ErrorCodes.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

// Known only once SetUp has signed the users up, while the case table is built earlier, when the
// tests are registered. That is why a case holds a function from these ids to its maker value.
struct Ids {
    std::string alice, bob, activity;
};

// One attempt by Bob to create a record, with the answer's code it must get; 0 means accepted.
struct MakeCase {
    std::string name;
    std::string className;
    // The maker field's value (null: left out) from Bob's device.
    std::function<Json(const Ids&)> maker;
    int64_t code;
    // Fields the request starts from, beside the maker; empty for the cases that are about the
    // maker alone.
    Json extra = Json::object();
};

// Comments keep their maker under another field than posts and channels do.
const char* makerField(const std::string& className) { return className == "TQComment" ? "commentCreator" : "creator"; }

std::vector<MakeCase> makeCases() {
    const int64_t ok = 0, refused = errc::kOperationForbidden;
    std::vector<MakeCase> out;
    // The same nine makers are tried for each of the three classes, and only the last of the nine
    // is accepted.
    for (const char* cls : {"TQActivity", "TQComment", "TQChannel"}) {
        const std::string c = cls;
        // No function means that the field is not sent at all, unlike the null case below, which
        // sends the field holding a JSON null.
        out.push_back({c + " without a maker", c, nullptr, refused});
        // The id is Bob's own, so it is the form that is refused: a text is not a pointer to a
        // user.
        out.push_back({c + " made by a text", c, [](const Ids& i) { return Json(i.bob); }, refused});
        out.push_back({c + " made by null", c, [](const Ids&) { return Json(); }, refused});
        out.push_back({c + " made by another user", c, [](const Ids& i) { return pointer("_User", i.alice); }, refused});
        // A whole record in place of a pointer. The nickname says bob, but the id is Alice's, and
        // the id decides.
        out.push_back({c + " made by another user as a record", c,
                       [](const Ids& i) {
                           return Json{{"__type", "Object"}, {"className", "_User"}, {"objectId", i.alice}, {"nickname", "bob"}};
                       },
                       refused});
        // Carries the right id under the wrong class, so a check of the id alone would let it
        // through.
        out.push_back({c + " made by a post with the maker's id", c, [](const Ids& i) { return pointer("TQActivity", i.bob); }, refused});
        // Class names are told apart by case: _user is not _User.
        out.push_back({c + " made by the users' class in other case", c, [](const Ids& i) { return pointer("_user", i.bob); }, refused});
        // An operation in the maker's place names nobody, so it must not count as a maker given.
        out.push_back({c + " made by an operation", c, [](const Ids&) { return Json{{"__op", "Delete"}}; }, refused});
        out.push_back({c + " made by its maker", c, [](const Ids& i) { return pointer("_User", i.bob); }, ok});
    }
    // The maker is right in the rows below, so a refusal can only come from the extra fields.
    auto byBob = [](const Ids& i) { return pointer("_User", i.bob); };
    out.push_back({"post that starts with a like", "TQActivity", byBob, refused,
                   Json{{"likes", Json::array({pointer("_User", "x")})}}});
    out.push_back({"post that starts with a comment", "TQActivity", byBob, refused,
                   Json{{"comments", Json::array({pointer("TQComment", "x")})}}});
    out.push_back({"post whose likes are a text", "TQActivity", byBob, refused, Json{{"likes", "many"}}});
    // The counterpart of the three refusals above: the lists may be sent at creation as long as
    // they are empty.
    out.push_back({"post with empty lists", "TQActivity", byBob, ok, Json{{"likes", Json::array()}, {"comments", Json::array()}}});
    return out;
}

class RecordMakersTest : public ServedTest, public ::testing::WithParamInterface<MakeCase> {
protected:
    // Alice's activity is made over the network like the cases' own records. The comment cases
    // need an existing post to point at, one that is not Bob's.
    void SetUp() override {
        ServedTest::SetUp();
        alice = remote("alice");
        bob = remote("bob");
        ids.alice = signUp(alice, "alice")->objectId();
        ids.bob = signUp(bob, "bob")->objectId();
        auto made = alice->send(alice->makeRequest(
            "records.save", {{"className", "TQActivity"}, {"changes", {{"creator", pointer("_User", ids.alice)}, {"activityContent", "a"}}}}));
        ASSERT_TRUE(made.ok()) << made.message;
        ids.activity = made.body["record"]["objectId"];
    }
    std::shared_ptr<backend::Client> alice, bob;
    Ids ids;
};

TEST_P(RecordMakersTest, NamesItsMaker) {
    const MakeCase& c = GetParam();
    Json changes = c.extra;
    changes["isDel"] = 0;
    // With a real activity in place, a refused comment is refused for its maker and not for
    // lacking a post.
    if (c.className == "TQComment") changes["activity"] = pointer("TQActivity", ids.activity);
    if (c.maker) changes[makerField(c.className)] = c.maker(ids);
    // Taken right before the request, so that the only thing between the two snapshots is the
    // attempt itself.
    auto before = databaseSnapshot(*service());
    auto answer = bob->send(bob->makeRequest("records.save", {{"className", c.className}, {"changes", changes}}));
    EXPECT_EQ(answer.code, c.code) << answer.message;
    if (c.code != 0) {
        EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused record was stored";
        // A refused create gives no record to go on with.
        return;
    }
    // The maker changes his own record afterwards.
    const std::string id = answer.body["record"]["objectId"];
    // The change names no maker: the one stored at creation is what lets Bob in.
    auto change = bob->send(bob->makeRequest("records.save", {{"className", c.className}, {"objectId", id}, {"changes", {{"isDel", 1}}}}));
    EXPECT_TRUE(change.ok()) << change.message;
}

INSTANTIATE_TEST_SUITE_P(Table, RecordMakersTest, ::testing::ValuesIn(makeCases()),
                         [](const ::testing::TestParamInfo<MakeCase>& info) { return testenv::caseName(info.index, info.param.name); });

// Records stored before every record had a maker (or whose maker field is not a user) are
// the operator's alone: no signed-in user rewrites, likes, comments into or deletes them.
TEST_F(RecordMakersTest, RecordsWithoutMakerAreOpenToTheOperatorOnly) {
    // This test has a table of its own and must not call GetParam, since it is not run as one of
    // the parameterized cases.
    struct Stored {
        std::string className;
        Json maker;  // null: none
    };
    // Two posts have a maker field that carries Bob's id without being a pointer to a user: once
    // as a text, once as a pointer to a channel. Neither may make Bob the maker.
    const std::vector<Stored> stored = {{"TQActivity", Json()}, {"TQActivity", Json(ids.bob)},
                                        {"TQActivity", pointer("TQChannel", ids.bob)}, {"TQComment", Json()},
                                        {"TQChannel", Json()}};
    for (const auto& s : stored) {
        SCOPED_TRACE(s.className + " " + s.maker.dump());
        Json fields{{"isDel", 0}, {"likes", Json::array()}, {"likeNum", 0}, {"hotNum", 0}};
        if (!s.maker.is_null()) fields[makerField(s.className)] = s.maker;
        // Only the operator can set these records up, because the same create from a user's device
        // is refused.
        auto made = service()->handleAsOperator("records.save", {{"className", s.className}, {"changes", fields}});
        ASSERT_TRUE(made.ok()) << made.message;
        const std::string id = made.body["record"]["objectId"];
        // "claim" would turn an ownerless record into Bob's. "like" is the write that any
        // signed-in user may make on a post with a maker, so it shows that the missing maker
        // closes that way too.
        const std::vector<std::pair<std::string, Json>> attempts = {
            {"rewrite", {{"isDel", 1}}},
            {"claim", {{makerField(s.className), pointer("_User", ids.bob)}}},
            {"like", {{"likes", {{"__op", "AddUnique"}, {"objects", Json::array({pointer("_User", ids.bob)})}}},
                      {"likeNum", {{"__op", "Increment"}, {"amount", 1}}}}},
        };
        auto before = databaseSnapshot(*service());
        for (const auto& [what, changes] : attempts) {
            auto answer = bob->send(bob->makeRequest("records.save", {{"className", s.className}, {"objectId", id}, {"changes", changes}}));
            EXPECT_EQ(answer.code, errc::kOperationForbidden) << what << ": " << answer.message;
        }
        auto removal = bob->send(bob->makeRequest("records.delete", {{"objects", Json::array({{{"className", s.className}, {"objectId", id}}})}}));
        EXPECT_EQ(removal.code, errc::kOperationForbidden) << removal.message;
        // One comparison covers the three saves and the delete.
        EXPECT_EQ(databaseSnapshot(*service()), before);
        // Shows that the record itself can still be written, so the refusals above came from who
        // was asking.
        auto byOperator = service()->handleAsOperator("records.save", {{"className", s.className}, {"objectId", id}, {"changes", {{"isDel", 1}}}});
        EXPECT_TRUE(byOperator.ok()) << byOperator.message;
    }
    // The app's own like of a post with its maker still goes through.
    auto like = bob->send(bob->makeRequest(
        "records.save", {{"className", "TQActivity"}, {"objectId", ids.activity},
                         {"changes", {{"likes", {{"__op", "AddUnique"}, {"objects", Json::array({pointer("_User", ids.bob)})}}},
                                      {"likeNum", {{"__op", "Increment"}, {"amount", 1}}}}}}));
    // Sets the refused likes above against an accepted one: the same operation passes on Alice's
    // post.
    EXPECT_TRUE(like.ok()) << like.message;
}

}  // namespace
}  // namespace backendtest

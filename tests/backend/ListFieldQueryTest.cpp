// Queries on the lists kept aside (a post's likes and comments, a user's followChannels and
// activityArray), over the network: any condition or order that would put every record's list
// together is refused with a clear error, in every form a client can write it; the form the app
// sends (does this list hold that user) is answered, and read through the rows' index.
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/RecordPlan.h"
#include "platform/backend/service/Service.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;

// Bob's device sends finds, counts and saves whose conditions or orders name a list field, and the
// answers are compared with what the service should allow. The fixture first stores one post by
// Alice that she has liked, and the expected counts and the final list contents rest on that
// state. One test walks a table of refused queries and then checks that the post is unchanged. The
// other adds Bob's like, runs the accepted queries over the network, and asks the service
// in-process for the plan of the same query.
struct ListQuery {
    std::string name;
    std::string className;
    Json where;
    Json order;  // null: none
};

class ListFieldQueryTest : public ServedTest {
protected:
    // The base SetUp has to run first, because remote() and signUp() need the running server. Both
    // sign-ups come before the post, whose creator and first like point at Alice's id.
    void SetUp() override {
        ServedTest::SetUp();
        alice = remote("alice");
        bob = remote("bob");
        aliceId = signUp(alice, "alice")->objectId();
        bobId = signUp(bob, "bob")->objectId();
        // The post starts with empty lists and gets Alice's like by a separate AddUnique, as a
        // device would send it. Afterwards likes holds her pointer alone and comments is empty.
        post = made(alice, {{"creator", pointer("_User", aliceId)}, {"activityContent", "hello"}, {"isDel", 0},
                            {"likes", Json::array()}, {"comments", Json::array()}});
        auto liked = alice->send(alice->makeRequest(
            "records.save", {{"className", "TQActivity"}, {"objectId", post},
                             {"changes", {{"likes", {{"__op", "AddUnique"}, {"objects", Json::array({pointer("_User", aliceId)})}}}}}}));
        EXPECT_TRUE(liked.ok()) << liked.message;
    }
    std::string made(const std::shared_ptr<backend::Client>& by, Json changes) {
        auto answer = by->send(by->makeRequest("records.save", {{"className", "TQActivity"}, {"changes", std::move(changes)}}));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a string does not allow.
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body["record"].value("objectId", "");
    }
    backend::Answer query(const std::string& kind, const ListQuery& q) {
        Json body{{"className", q.className}, {"where", q.where}};
        // A null order is left out of the body, not sent as null. Otherwise it goes as written,
        // either one text or an array of them.
        if (!q.order.is_null()) body["order"] = q.order;
        return bob->send(bob->makeRequest(kind, body));
    }
    // Bob's like, with the app's condition that he has not liked yet.
    backend::Answer like() {
        // The change and the condition name the same user, so the save works once: the first call
        // finds Bob missing and adds him, and a second finds him there and fails the condition.
        Json body{{"className", "TQActivity"},
                  {"objectId", post},
                  {"changes", {{"likes", {{"__op", "AddUnique"}, {"objects", Json::array({pointer("_User", bobId)})}}}}},
                  {"where", {{"likes", {{"$not", {{"$all", Json::array({pointer("_User", bobId)})}}}}}}}};
        return bob->send(bob->makeRequest("records.save", body));
    }

    std::shared_ptr<backend::Client> alice, bob;
    std::string aliceId, bobId, post;
};

Json regex(const char* pattern) { return Json{{"$regex", pattern}}; }

// Builds 72 queries: 26 for each of the post's two lists, 7 for each of the user's two, and 6 with
// the field in another letter case. Each starts with a label that shows up in the failure trace.
std::vector<ListQuery> refusedQueries() {
    const Json user = pointer("_User", "someone");
    const Json all = Json{{"$all", Json::array({user})}};
    std::vector<ListQuery> out;
    for (const char* list : {"likes", "comments"}) {
        const std::string l = list;
        out.push_back({l + " $regex", "TQActivity", {{l, regex("x")}}, nullptr});
        out.push_back({l + " $gt", "TQActivity", {{l, {{"$gt", "["}}}}, nullptr});
        out.push_back({l + " $lt", "TQActivity", {{l, {{"$lt", 3}}}}, nullptr});
        out.push_back({l + " $ne", "TQActivity", {{l, {{"$ne", "u"}}}}, nullptr});
        out.push_back({l + " $exists", "TQActivity", {{l, {{"$exists", true}}}}, nullptr});
        out.push_back({l + " $in", "TQActivity", {{l, {{"$in", Json::array({"a", "b"})}}}}, nullptr});
        out.push_back({l + " $nin", "TQActivity", {{l, {{"$nin", Json::array({"a"})}}}}, nullptr});
        // $all is the one operator that is accepted, but only with pointers. This case and the
        // next two give it a text, a number and a pointer whose objectId is a number.
        out.push_back({l + " $all of texts", "TQActivity", {{l, {{"$all", Json::array({"a"})}}}}, nullptr});
        out.push_back({l + " $all of a number", "TQActivity", {{l, {{"$all", Json::array({3})}}}}, nullptr});
        out.push_back({l + " $all of an id not text", "TQActivity",
                       {{l, {{"$all", Json::array({{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", 7}}})}}}},
                       nullptr});
        // An empty $all names no record to look up, so it is refused as well.
        out.push_back({l + " $all of nothing", "TQActivity", {{l, {{"$all", Json::array()}}}}, nullptr});
        // A valid $all does not carry a second operator on the same field: the whole condition is
        // refused.
        out.push_back({l + " $all and $regex", "TQActivity", {{l, {{"$all", Json::array({user})}, {"$regex", "x"}}}}, nullptr});
        out.push_back({l + " $size", "TQActivity", {{l, {{"$size", 2}}}}, nullptr});
        // Plain equality is refused even with a pointer that $all would take.
        out.push_back({l + " equal to a pointer", "TQActivity", {{l, user}}, nullptr});
        out.push_back({l + " equal to a text", "TQActivity", {{l, "u"}}, nullptr});
        out.push_back({l + " equal to null", "TQActivity", {{l, nullptr}}, nullptr});
        out.push_back({l + " $not of $regex", "TQActivity", {{l, {{"$not", regex("x")}}}}, nullptr});
        out.push_back({l + " path into it", "TQActivity", {{l + ".objectId", "u"}}, nullptr});
        out.push_back({l + " ordered", "TQActivity", Json::object(), l});
        out.push_back({l + " ordered descending", "TQActivity", Json::object(), "-" + l});
        // The first order key is an ordinary field, so this fails unless the later keys are
        // checked too.
        out.push_back({l + " ordered second", "TQActivity", Json::object(), Json::array({"-createdAt", l})});
        out.push_back({l + " ordered by a path", "TQActivity", Json::object(), l + ".objectId"});
        // One branch is harmless and the other is not, so every branch has to be looked at. The
        // nested case below asks the same two levels down.
        out.push_back({l + " under $or", "TQActivity", {{"$or", Json::array({{{"isDel", 0}}, {{l, regex("x")}}})}}, nullptr});
        out.push_back({l + " under $and", "TQActivity", {{"$and", Json::array({{{l, {{"$gt", 1}}}}})}}, nullptr});
        out.push_back({l + " under $nor", "TQActivity", {{"$nor", Json::array({{{l, {{"$exists", true}}}}})}}, nullptr});
        out.push_back({l + " under nested $or", "TQActivity",
                       {{"$or", Json::array({{{"$and", Json::array({{{l, regex("x")}}})}}})}}, nullptr});
    }
    // Another letter case of the field, even in the form that is taken.
    out.push_back({"Likes $regex", "TQActivity", {{"Likes", regex("x")}}, nullptr});
    // SQLite matches column names without regard to case, so another spelling could still reach
    // the same column.
    out.push_back({"LIKES $all", "TQActivity", {{"LIKES", all}}, nullptr});
    out.push_back({"COMMENTS ordered", "TQActivity", Json::object(), "-COMMENTS"});
    out.push_back({"likeS under $or", "TQActivity", {{"$or", Json::array({{{"likeS", {{"$exists", false}}}}})}}, nullptr});
    // These lists belong to users, so the class is _User here.
    for (const char* list : {"followChannels", "activityArray"}) {
        const std::string l = list;
        out.push_back({l + " $regex", "_User", {{l, regex("x")}}, nullptr});
        out.push_back({l + " $gt", "_User", {{l, {{"$gt", 0}}}}, nullptr});
        out.push_back({l + " $exists", "_User", {{l, {{"$exists", true}}}}, nullptr});
        out.push_back({l + " $in", "_User", {{l, {{"$in", Json::array({"a"})}}}}, nullptr});
        out.push_back({l + " $size", "_User", {{l, {{"$size", 1}}}}, nullptr});
        out.push_back({l + " ordered", "_User", Json::object(), "-" + l});
        out.push_back({l + " under $or", "_User", {{"$or", Json::array({{{l, regex("x")}}})}}, nullptr});
    }
    out.push_back({"FOLLOWCHANNELS $regex", "_User", {{"FOLLOWCHANNELS", regex("x")}}, nullptr});
    out.push_back({"activityarray ordered", "_User", Json::object(), "activityarray"});
    return out;
}

TEST_F(ListFieldQueryTest, OtherConditionsAndOrdersOnListsAreRefused) {
    for (const auto& q : refusedQueries()) {
        SCOPED_TRACE(q.name);
        // A count is refused for a bad order too, although the order could not change its result.
        for (const char* kind : {"records.find", "records.count"}) {
            auto answer = query(kind, q);
            EXPECT_EQ(answer.code, backend::errc::kInvalidQuery) << kind << ": " << answer.message;
            // The code alone could come from another fault in the query; this text ties the
            // refusal to the list rule.
            EXPECT_NE(answer.message.find("is queried only for the records it holds"), std::string::npos) << answer.message;
        }
    }
    // Refused as a save's condition too (Bob's own like), and the post stays as it was.
    Json body{{"className", "TQActivity"},
              {"objectId", post},
              {"changes", {{"likes", {{"__op", "AddUnique"}, {"objects", Json::array({pointer("_User", bobId)})}}}}},
              {"where", {{"likes", regex("x")}}}};
    // The change itself is one that like() makes successfully, so only the condition can be the
    // reason for the refusal.
    auto saved = bob->send(bob->makeRequest("records.save", body));
    EXPECT_EQ(saved.code, backend::errc::kInvalidQuery) << saved.message;
    auto stored = service()->handleAsOperator("records.fetch", {{"className", "TQActivity"}, {"objectId", post}});
    // Only Alice's like from SetUp is there, which shows that Bob's was not applied before the
    // condition was refused.
    EXPECT_EQ(stored.body["record"]["likes"], Json::array({pointer("_User", aliceId)}));
    // The server still answers the app's own queries.
    auto page = query("records.find", {"feed", "TQActivity", {{"isDel", 0}}, "-createdAt"});
    ASSERT_TRUE(page.ok()) << page.message;
    EXPECT_EQ(page.body["results"].size(), 1u);
}

TEST_F(ListFieldQueryTest, TheAppsLikeConditionIsAnsweredByTheIndex) {
    // The like toggle's condition: taken the first time, not met the second.
    auto first = like();
    EXPECT_TRUE(first.ok()) << first.message;
    auto again = like();
    EXPECT_EQ(again.code, backend::errc::kConditionNotMet) << again.message;

    const Json bobs = Json{{"$all", Json::array({pointer("_User", bobId)})}};
    // With two pointers $all asks for both of them, which the single post now meets.
    const Json both = Json{{"$all", Json::array({pointer("_User", bobId), pointer("_User", aliceId)})}};
    // The number is how many records should match. There is one post, so "not liked by bob" gives
    // 0, while its empty comments meet the $not and give 1. No user follows a channel, so the last
    // gives 0.
    const std::vector<std::pair<ListQuery, size_t>> taken = {
        {{"liked by bob", "TQActivity", {{"likes", bobs}, {"isDel", 0}}, nullptr}, 1},
        {{"liked by both", "TQActivity", {{"likes", both}}, nullptr}, 1},
        {{"not liked by bob", "TQActivity", {{"likes", {{"$not", bobs}}}}, nullptr}, 0},
        {{"commented by nobody named", "TQActivity", {{"comments", {{"$not", {{"$all", Json::array({pointer("TQComment", "c")})}}}}}}, nullptr}, 1},
        {{"following a channel", "_User", {{"followChannels", {{"$all", Json::array({pointer("TQChannel", "ch")})}}}}, nullptr}, 0},
    };
    auto svc = service();
    for (const auto& [q, expected] : taken) {
        SCOPED_TRACE(q.name);
        auto found = query("records.find", q);
        ASSERT_TRUE(found.ok()) << found.message;
        EXPECT_EQ(found.body["results"].size(), expected);
        auto counted = query("records.count", q);
        ASSERT_TRUE(counted.ok()) << counted.message;
        // The default of -1 makes a missing count fail even where 0 is expected.
        EXPECT_EQ(counted.body.value("count", int64_t(-1)), int64_t(expected));
        // Each pointer is looked up in the rows' index: the lists are never put together.
        backend::QuerySpec asked;
        // The same class and condition are planned in-process, because the network answer holds
        // the results and not how they were read.
        asked.className = q.className;
        asked.where = q.where;
        // Taken after both network answers and released at the end of each round, so it is not
        // held while a request is waiting.
        std::lock_guard lock(svc->lock());
        auto plan = backend::recordplan::queryPlan(svc->db(), svc->records().schema(), asked);
        ASSERT_FALSE(plan.error) << plan.error->description;
        // The steps are joined into one text, used both for searching and for the failure
        // messages.
        const std::string text = ::testing::PrintToString(plan.value);
        // For a post query this looks for "INDEX a_TQActivity_oid", and for a user query "INDEX
        // a__User_oid".
        EXPECT_NE(text.find("INDEX a_" + q.className + "_oid"), std::string::npos) << text;
        // json_group_array is the SQLite function that gathers rows into one JSON array, so its
        // absence shows that no list is assembled.
        EXPECT_EQ(text.find("json_group_array"), std::string::npos) << text;
        // In a SQLite plan SCAN means reading through a whole table or index, while SEARCH goes
        // straight to the matching rows. Only steps that name the list's rows are held to this; a
        // scan of the records themselves is allowed.
        for (const auto& step : plan.value)
            EXPECT_FALSE(step.find("a_" + q.className) != std::string::npos && step.starts_with("SCAN")) << text;
    }
}

}  // namespace
}  // namespace backendtest

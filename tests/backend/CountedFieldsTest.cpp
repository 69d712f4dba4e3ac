// What is counted on a post or a channel follows its lists, whoever sends what, over the
// network: after each sequence of requests the stored likeNum, commentNum and hotNum are the
// lengths of the post's lists and channelContentSum the number of posts in the channel, and
// every answer carries the counted values. The app's own requests keep working.
#include <functional>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Paths.h"
#include "servercode/AppServerCode.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;


// Alice's post in her channel, Bob's two comments and Alice's one on it (none attached yet),
// and a second channel of Alice's.
struct World {
    // The objectIds made in SetUp. Steps read them through functions, since the cases are written
    // down before these records exist.
    std::string alice, bob, activity, channel, otherChannel, bobComment1, bobComment2, aliceComment;
};

enum class Who { Alice, Bob };

// One request, described without ids. A null id means a new record and a null changes means a
// delete; the test loop turns these into the matching request.
struct Step {
    Who who;
    std::string className;
    std::function<std::string(const World&)> id;  // null: a new record
    std::function<Json(const World&)> changes;    // null: a delete
};

// A sequence of steps and what must be stored after the last of them. The hot count is not listed,
// as it follows from likes plus comments.
struct Case {
    std::string name;
    std::vector<Step> steps;
    int64_t likes, comments;  // on the post afterwards
    int64_t posts;            // in Alice's channel afterwards
};

std::string thePost(const World& w) { return w.activity; }
std::string theChannel(const World& w) { return w.channel; }

Step onPost(Who who, std::function<Json(const World&)> changes) { return {who, "TQActivity", thePost, std::move(changes)}; }
// The changes need nothing from the World, so they are captured by value and outlive the call that
// built the step.
Step onChannel(Who who, Json changes) {
    return {who, "TQChannel", theChannel, [changes](const World&) { return changes; }};
}

// A pointer to the user who sends the step, used where the app puts the current user into a list.
Json me(Who who, const World& w) { return pointer("_User", who == Who::Alice ? w.alice : w.bob); }

// The app's like and unlike (the access layer's toggle, without its condition).
Step like(Who who) {
    // AddUnique leaves the list alone when the user is already in it, but the two increments are
    // sent each time. Sending this twice therefore asks for 2 while the list has 1.
    return onPost(who, [who](const World& w) {
        return Json{{"likes", op("AddUnique", Json::array({me(who, w)}))}, {"likeNum", increment(1)}, {"hotNum", increment(1)}};
    });
}
Step unlike(Who who) {
    // Removing a user who is not listed changes nothing, while the steps of -1 are still sent.
    // Without a prior like this asks for a count below zero.
    return onPost(who, [who](const World& w) {
        return Json{{"likes", op("Remove", Json::array({me(who, w)}))}, {"likeNum", increment(-1)}, {"hotNum", increment(-1)}};
    });
}
// The app's attach of a comment to the post.
Step attach(Who who, std::function<std::string(const World&)> comment) {
    // The comment is passed as a function that picks its id, because the id is not known when the
    // case is built. Add, unlike AddUnique, asks for the entry whether or not it is there.
    return onPost(who, [comment](const World& w) {
        return Json{{"commentNum", increment(1)}, {"hotNum", increment(1)},
                    {"comments", op("Add", Json::array({pointer("TQComment", comment(w))}))}};
    });
}
std::string bob1(const World& w) { return w.bobComment1; }
std::string bob2(const World& w) { return w.bobComment2; }
std::string alice1(const World& w) { return w.aliceComment; }

// The same step repeated, as n copies in a row.
std::vector<Step> times(int n, const Step& step) { return std::vector<Step>(size_t(n), step); }
// Joins two sequences. The first is taken by value, so the caller's stays unchanged.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Changes on the post that leave its lists alone. Whatever counters it sends, the stored ones must
// not move.
Step bare(Who who, Json changes) {
    return onPost(who, [changes](const World&) { return changes; });
}
const Json kEveryCounterUp{{"likeNum", increment(1)}, {"hotNum", increment(1)}, {"commentNum", increment(1)}};

// The numbers at the end of each case are likes, comments and posts. Ten bare increments followed
// by ten likes from Bob ask for 20 but expect 1, since his name stands in the list once. Each case
// begins with one post in the channel, hence the usual last 1.
std::vector<Case> cases() {
    return {
        {"like twice", {like(Who::Bob), like(Who::Bob)}, 1, 0, 1},
        {"like then unlike", {like(Who::Bob), unlike(Who::Bob)}, 0, 0, 1},
        {"unlike without a like", {unlike(Who::Bob)}, 0, 0, 1},
        {"bare increments", times(10, bare(Who::Bob, kEveryCounterUp)), 0, 0, 1},
        {"bare increments then ten likes", times(10, bare(Who::Bob, kEveryCounterUp)) + times(10, like(Who::Bob)), 1, 0, 1},
        {"counters driven down", {bare(Who::Bob, {{"commentNum", increment(-100)}, {"hotNum", increment(-100)}})}, 0, 0, 1},
        {"like and a big step in one save",
         {onPost(Who::Bob,
                 [](const World& w) {
                     // Both counters are asked to go up by 50, hotNum in two parts of 1 and 49,
                     // while the list gains one user. The stored values must be 1.
                     return Json{{"likes", op("AddUnique", Json::array({me(Who::Bob, w)}))}, {"likeNum", increment(50)},
                                 {"hotNum", batch({increment(1), increment(49)})}};
                 })},
         1, 0, 1},
        {"comment as the app sends it", {attach(Who::Bob, bob1)}, 0, 1, 1},
        {"merged retry in a batch",
         {onPost(Who::Bob,
                 [](const World& w) {
                     // Two saves of the app merged into one: the steps are added up to 2 and the
                     // two adds stay separate inside a batch. Both comments must land, giving 2.
                     return Json{{"commentNum", increment(2)}, {"hotNum", increment(2)},
                                 {"comments", batch({op("Add", Json::array({pointer("TQComment", w.bobComment1)})),
                                                     op("Add", Json::array({pointer("TQComment", w.bobComment2)}))})}};
                 })},
         0, 2, 1},
        {"merged retry in one add",
         {onPost(Who::Bob,
                 [](const World& w) {
                     // The same merge in its other form, with both comments in a single add. The
                     // result must be 2 again.
                     return Json{{"commentNum", increment(2)}, {"hotNum", increment(2)},
                                 {"comments", op("Add", Json::array({pointer("TQComment", w.bobComment1),
                                                                     pointer("TQComment", w.bobComment2)}))}};
                 })},
         0, 2, 1},
        {"one comment attached twice", {attach(Who::Bob, bob1), attach(Who::Bob, bob1)}, 0, 1, 1},
        {"a comment removed",
         {attach(Who::Bob, bob1), attach(Who::Bob, bob2),
          onPost(Who::Bob,
                 [](const World& w) {
                     // Two comments are attached and one is taken off, so 2 - 1 = 1 stays in the
                     // list and in the counter.
                     return Json{{"commentNum", increment(-1)}, {"hotNum", increment(-1)},
                                 {"comments", op("Remove", Json::array({pointer("TQComment", w.bobComment1)}))}};
                 })},
         0, 1, 1},
        {"creator sets the counters", {bare(Who::Alice, {{"likeNum", 100}, {"hotNum", 100}, {"commentNum", 100}})}, 0, 0, 1},
        {"creator steps the counters", {like(Who::Bob), bare(Who::Alice, {{"likeNum", increment(5)}, {"hotNum", -3}})}, 1, 0, 1},
        {"creator likes and comments on his post", {like(Who::Alice), attach(Who::Alice, alice1), attach(Who::Bob, bob1)}, 1, 2,
         1},
        {"creator sets the channel's count", {onChannel(Who::Alice, {{"channelContentSum", 99}})}, 0, 0, 1},
        {"channel count stepped without a post", times(5, onChannel(Who::Bob, {{"channelContentSum", increment(1)}})), 0, 0, 1},
        {"a post into the channel as the app sends it",
         {{Who::Bob, "TQActivity", nullptr,
           [](const World& w) {
               // A new post that claims 7 for each counter while its lists are empty must be
               // stored with 0. The channel then holds Alice's post and this one, hence 2.
               return Json{{"creator", pointer("_User", w.bob)}, {"activityContent", "bob's"}, {"likes", Json::array()},
                           {"comments", Json::array()}, {"likeNum", 7}, {"hotNum", 7}, {"commentNum", 7},
                           {"channel", pointer("TQChannel", w.channel)}};
           }},
          onChannel(Who::Bob, {{"channelContentSum", increment(1)}})},
         0, 0, 2},
        {"the post deleted by its creator", {{Who::Alice, "TQActivity", thePost, nullptr}}, 0, 0, 0},
        {"the post moved to another channel",
         {onPost(Who::Alice, [](const World& w) { return Json{{"channel", pointer("TQChannel", w.otherChannel)}}; })}, 0, 0, 0},
    };
}

class CountedFieldsTest : public ServedTest, public ::testing::WithParamInterface<Case> {
protected:
    // Builds the World in the order its pointers need: users, channels, the post, then the
    // comments.
    void SetUp() override {
        ServedTest::SetUp();
        alice = remote("alice");
        bob = remote("bob");
        w.alice = signUp(alice, "alice")->objectId();
        w.bob = signUp(bob, "bob")->objectId();
        auto channel = [&] {
            // Both channels get the same fields and differ by their id alone.
            return made(alice, "TQChannel", {{"channelName", "alice's"}, {"creator", pointer("_User", w.alice)}, {"channelContentSum", 0}});
        };
        w.channel = channel();
        w.otherChannel = channel();
        // The post starts in the first channel with empty lists, so that channel holds 1 post and
        // the other none.
        w.activity = made(alice, "TQActivity",
                          {{"creator", pointer("_User", w.alice)}, {"activityContent", "hello"}, {"isDel", 0}, {"likes", Json::array()},
                           {"comments", Json::array()}, {"likeNum", 0}, {"hotNum", 0}, {"commentNum", 0},
                           {"channel", pointer("TQChannel", w.channel)}});
        // A comment that points to the post is not yet on it: the post's own list stays empty
        // until an attach step adds it, and that list is what commentNum follows.
        auto comment = [&](const std::shared_ptr<backend::Client>& by, const std::string& userId) {
            return made(by, "TQComment", {{"commentCreator", pointer("_User", userId)}, {"activity", pointer("TQActivity", w.activity)},
                                          {"commentContent", "nice"}, {"isDel", 0}});
        };
        w.bobComment1 = comment(bob, w.bob);
        w.bobComment2 = comment(bob, w.bob);
        w.aliceComment = comment(alice, w.alice);
    }

    // Saves a new record for the given client and returns its id, or an empty string if the answer
    // has none.
    std::string made(const std::shared_ptr<backend::Client>& by, const std::string& className, Json changes) {
        auto answer = by->send(by->makeRequest("records.save", {{"className", className}, {"changes", std::move(changes)}}));
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body["record"].value("objectId", "");
    }

    // The stored record with its lists, as the operator reads it; null when it is gone.
    Json stored(const std::string& className, const std::string& id) {
        auto answer = service()->handleAsOperator("records.fetch", {{"className", className}, {"objectId", id}});
        return answer.ok() ? answer.body["record"] : Json();
    }
    // Counts the posts by a query on their channel pointer, which does not rely on the channel's
    // stored sum and so can be held against it.
    int64_t postsIn(const std::string& channel) {
        auto answer = service()->handleAsOperator(
            "records.count", {{"className", "TQActivity"}, {"where", {{"channel", pointer("TQChannel", channel)}}}});
        // A failed count gives -1, which equals none of the expected numbers, so it cannot pass as
        // an empty channel.
        return answer.body.value("count", int64_t(-1));
    }

    std::shared_ptr<backend::Client> alice, bob;
    World w;
};

// Sends the steps in order and compares each answer with the stored record. After the last step it
// compares the lists with the case and the counters with the lists.
TEST_P(CountedFieldsTest, CountersAreTheLists) {
    const Case& c = GetParam();
    for (const auto& step : c.steps) {
        auto client = step.who == Who::Alice ? alice : bob;
        backend::Request request;
        // A step without an id function gives an empty string, which below leaves objectId out of
        // the body and so makes a new record.
        const std::string id = step.id ? step.id(w) : std::string();
        if (!step.changes) {
            request = client->makeRequest("records.delete", {{"objects", Json::array({{{"className", step.className}, {"objectId", id}}})}});
        } else {
            Json body{{"className", step.className}, {"changes", step.changes(w)}};
            if (!id.empty()) body["objectId"] = id;
            request = client->makeRequest("records.save", std::move(body));
        }
        auto answer = client->send(request);
        // Steps that send false counters must be accepted too: the values are put right and not
        // refused, which keeps the app's own requests working.
        ASSERT_EQ(answer.code, 0) << answer.message;
        // The checks that follow need the saved record from the answer, which belongs to the save
        // steps.
        if (!step.changes) continue;
        // The answer carries what is stored now.
        const Json& answered = answer.body["record"];
        // The id comes from the answer and not from the step, so a record just made can be read
        // back as well.
        const Json now = stored(step.className, answered.value("objectId", ""));
        // A post and a channel carry different counters, so just those found in the stored record
        // are compared.
        for (const char* key : {"likeNum", "commentNum", "hotNum", "channelContentSum"})
            if (now.contains(key)) {
                EXPECT_EQ(answered.value(key, Json()), now[key]) << key;
            }
    }
    // Null after the case that deletes the post; then only the channel checks remain.
    const Json post = stored("TQActivity", w.activity);
    if (!post.is_null()) {
        // The lengths of the stored lists are checked twice, against the case and as the measure
        // for the counters. One like and two comments must give a hotNum of 3.
        const int64_t likes = int64_t(post.value("likes", Json::array()).size());
        const int64_t comments = int64_t(post.value("comments", Json::array()).size());
        EXPECT_EQ(likes, c.likes);
        EXPECT_EQ(comments, c.comments);
        EXPECT_EQ(post["likeNum"], likes);
        EXPECT_EQ(post["commentNum"], comments);
        EXPECT_EQ(post["hotNum"], likes + comments);
    }
    EXPECT_EQ(postsIn(w.channel), c.posts);
    // Both channels are checked, because moving a post must lower one and raise the other: 1 and 0
    // become 0 and 1.
    for (const auto& channel : {w.channel, w.otherChannel})
        EXPECT_EQ(stored("TQChannel", channel)["channelContentSum"], postsIn(channel)) << channel;
}

// One test for each case, named by its index and text.
INSTANTIATE_TEST_SUITE_P(Seq, CountedFieldsTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return testenv::caseName(info.index, info.param.name); });

}  // namespace
}  // namespace backendtest

namespace backendtest {
namespace {

// A store written when counters moved by themselves: opened again, each post's counters are
// its lists' lengths and each channel's its posts; records already right are not written.
class CountedStoreTest : public BackendTest {};

// Stores wrong counters, takes away the mark that they are settled, opens the store again and
// reads the counters back. One post is wrong, one has no counters and one is right already.
TEST_F(CountedStoreTest, AnOlderStoresCountersAreSettledWhenOpened) {
    auto path = fnd::paths::join(env.root(), "older-counters.sqlite");
    auto config = backend::serviceConfigFromSettings(path);
    config.serverCode = servercode::appServerCode();
    // No seed directory, so that the store holds the records made below and the numbers can be
    // worked out.
    config.seedDir.clear();
    // Declared outside the block, since they are needed after the first service is gone.
    std::string inflated, bare, right, channel;
    Json rightBefore;
    {
        auto [svc, error] = backend::Service::open(config);
        ASSERT_FALSE(error);
        // The operator's writes are not counted again: they store what the old rules let through.
        auto made = [&](const char* className, Json fields) {
            auto answer = svc->handleAsOperator("records.save", {{"className", className}, {"changes", std::move(fields)}});
            EXPECT_TRUE(answer.ok()) << answer.message;
            return answer.body["record"].value("objectId", "");
        };
        // A sum of 40 for a channel that will hold just two posts.
        channel = made("TQChannel", {{"channelName", "c"}, {"channelContentSum", 40}});
        const Json users = Json::array({pointer("_User", "u1"), pointer("_User", "u2")});
        // Two likes and one comment, so 10, -3 and 99 must become 2, 1 and 3.
        inflated = made("TQActivity", {{"likes", users}, {"comments", Json::array({pointer("TQComment", "c1")})},
                                       {"likeNum", 10}, {"commentNum", -3}, {"hotNum", 99}, {"channel", pointer("TQChannel", channel)}});
        bare = made("TQActivity", {{"activityContent", "no counters"}, {"channel", pointer("TQChannel", channel)}});
        // Its counters match its lists already. It names no channel, so it does not add to the
        // channel's sum.
        right = made("TQActivity", {{"likes", users}, {"comments", Json::array()}, {"likeNum", 2}, {"commentNum", 0}, {"hotNum", 2}});
        // Kept for its updatedAt, which shows later whether the record was written again.
        rightBefore = svc->handleAsOperator("records.fetch", {{"className", "TQActivity"}, {"objectId", right}}).body["record"];
        std::lock_guard lock(svc->lock());
        // Opening the store leaves this mark behind. Without the row, the next opening settles the
        // counters as it would for a store that never had it.
        ASSERT_FALSE(svc->db().exec("DELETE FROM meta WHERE key = 'counters_settled'"));
        // Stopped before the same file is opened a second time.
        svc->stop();
    }
    auto [svc, error] = backend::Service::open(config);
    ASSERT_FALSE(error) << error->description;
    auto read = [&](const char* className, const std::string& id) {
        return svc->handleAsOperator("records.fetch", {{"className", className}, {"objectId", id}}).body["record"];
    };
    struct Expected {
        std::string id;
        int64_t likes, comments;
    };
    for (const auto& e : {Expected{inflated, 2, 1}, Expected{bare, 0, 0}, Expected{right, 2, 0}}) {
        // An absent counter reads as 0 on devices, and is left absent where the count is 0.
        const Json post = read("TQActivity", e.id);
        // The default of 0 stands in for an absent counter, so the post without counters passes
        // whether they were added or left out.
        EXPECT_EQ(post.value("likeNum", 0), e.likes) << e.id;
        EXPECT_EQ(post.value("commentNum", 0), e.comments) << e.id;
        EXPECT_EQ(post.value("hotNum", 0), e.likes + e.comments) << e.id;
    }
    // An unchanged time means that settling passed over a record with nothing to put right.
    EXPECT_EQ(read("TQActivity", right)["updatedAt"], rightBefore["updatedAt"]);
    // The two posts that name the channel are counted, in place of the 40.
    EXPECT_EQ(read("TQChannel", channel)["channelContentSum"], 2);
    // The hot order reads the counted value too.
    auto hottest = svc->handleAsOperator("records.find", {{"className", "TQActivity"}, {"order", "-hotNum"}, {"limit", 1}});
    // The order is descending with a limit of one, so the post with 2 + 1 = 3 comes before those
    // with 2 and 0.
    ASSERT_EQ(hottest.body["results"].size(), 1u);
    EXPECT_EQ(hottest.body["results"][0]["hotNum"], 3);
    svc->stop();
}

}  // namespace
}  // namespace backendtest

// A post's likes and comments are bound by their number of entries, not by the record's size,
// over the network: a post takes ten thousand likes from distinct users and ten thousand
// comments, one user attaching comments by the thousand cannot shut others out nor keep the
// author from his post, and what a like, a comment or a post into a channel costs the store does
// not grow with the lists or the channel.
#include <sqlite3.h>

#include <functional>
#include <mutex>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Settings.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

constexpr int kMany = 10000;


class LongListsTest : public ServedTest {
protected:
    struct Person {
        std::shared_ptr<backend::Client> client;
        std::string id;
    };

    void SetUp() override {
        ServedTest::SetUp();
        const std::pair<Person*, const char*> people[] = {{&alice, "alice"}, {&bob, "bob"}, {&carol, "carol"}, {&dave, "dave"}};
        for (auto [p, name] : people) {
            p->client = remote(name);
            p->id = signUp(p->client, name)->objectId();
        }
        post = made(alice, "TQActivity",
                    {{"creator", pointer("_User", alice.id)}, {"activityContent", "hello"}, {"isDel", 0}, {"likes", Json::array()},
                     {"comments", Json::array()}, {"likeNum", 0}, {"hotNum", 0}, {"commentNum", 0}});
    }

    std::string made(const Person& by, const std::string& className, Json changes) {
        auto answer = by.client->send(by.client->makeRequest("records.save", {{"className", className}, {"changes", std::move(changes)}}));
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body["record"].value("objectId", "");
    }
    backend::Answer save(const Person& by, const std::string& className, const std::string& id, Json changes, Json where = nullptr) {
        Json body{{"className", className}, {"objectId", id}, {"changes", std::move(changes)}};
        if (!where.is_null()) body["where"] = std::move(where);
        return by.client->send(by.client->makeRequest("records.save", std::move(body)));
    }
    // The app's like: the user added once, both counters stepped, on condition he is not there yet.
    backend::Answer like(const Person& who) {
        const Json me = Json::array({pointer("_User", who.id)});
        return save(who, "TQActivity", post,
                    {{"likes", op("AddUnique", me)}, {"likeNum", increment(1)}, {"hotNum", increment(1)}},
                    {{"likes", {{"$not", {{"$all", me}}}}}});
    }
    // The app's comment: the comment made, then attached to the post with both counters stepped.
    std::string writeComment(const Person& who) {
        return made(who, "TQComment",
                    {{"commentCreator", pointer("_User", who.id)}, {"activity", pointer("TQActivity", post)},
                     {"commentContent", "nice"}, {"isDel", 0}, {"isSpecial", 0}});
    }
    backend::Answer attach(const Person& who, const std::vector<std::string>& comments, const char* form = "Add") {
        Json objects = Json::array();
        for (const auto& c : comments) objects.push_back(pointer("TQComment", c));
        const int64_t n = int64_t(comments.size());
        Json list = op(form, objects);
        if (std::string(form) == "Batch") list = Json{{"__op", "Batch"}, {"ops", Json::array({op("Add", objects)})}};
        return save(who, "TQActivity", post, {{"commentNum", increment(n)}, {"hotNum", increment(n)}, {"comments", list}});
    }
    // `n` comments by `who` on the post, made as the operator (the fixture's bulk).
    std::vector<std::string> bulkComments(const Person& who, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            auto answer = service()->handleAsOperator(
                "records.save", {{"className", "TQComment"},
                                 {"changes", {{"commentCreator", pointer("_User", who.id)}, {"activity", pointer("TQActivity", post)},
                                              {"commentContent", "spam " + std::to_string(i)}, {"isDel", 0}}}});
            EXPECT_TRUE(answer.ok()) << answer.message;
            out.push_back(answer.body["record"].value("objectId", ""));
        }
        return out;
    }
    // `n` entries put into the post's list by the operator: distinct users' likes or comments.
    void bulkEntries(const char* field, int n) {
        Json objects = Json::array();
        for (int i = 0; i < n; ++i)
            objects.push_back(field == std::string("likes") ? pointer("_User", "liker" + std::to_string(i))
                                                            : pointer("TQComment", "comment" + std::to_string(i)));
        auto answer = service()->handleAsOperator(
            "records.save", {{"className", "TQActivity"}, {"objectId", post}, {"changes", {{field, op("Add", objects)}}}});
        ASSERT_TRUE(answer.ok()) << answer.message;
    }
    Json stored() {
        return service()->handleAsOperator("records.fetch", {{"className", "TQActivity"}, {"objectId", post}}).body["record"];
    }
    int64_t entriesOf(const Json& record, const char* field) { return int64_t(record.value(field, Json::array()).size()); }

    Person alice, bob, carol, dave;  // alice made the post
    std::string post;
};

TEST_F(LongListsTest, APostTakesTenThousandLikesAndComments) {
    bulkEntries("likes", kMany - 1);
    bulkEntries("comments", kMany - 1);
    // The last likes and comments come from users' devices, as the app sends them.
    int64_t likes = kMany - 1, comments = kMany - 1;
    for (const Person* who : {&carol, &dave}) {
        auto liked = like(*who);
        ASSERT_TRUE(liked.ok()) << liked.message;
        ++likes;
        EXPECT_EQ(liked.body["record"]["likeNum"], likes);
        auto attached = attach(*who, {writeComment(*who)});
        ASSERT_TRUE(attached.ok()) << attached.message;
        ++comments;
        EXPECT_EQ(attached.body["record"]["commentNum"], comments);
        EXPECT_EQ(attached.body["record"]["hotNum"], likes + comments);
    }
    // Liked again: the condition holds him once.
    EXPECT_EQ(like(carol).code, errc::kConditionNotMet);
    // The author still edits his post.
    auto edited = save(alice, "TQActivity", post, {{"activityContent", "edited"}});
    ASSERT_TRUE(edited.ok()) << edited.message;

    const Json now = stored();
    EXPECT_EQ(entriesOf(now, "likes"), kMany + 1);
    EXPECT_EQ(entriesOf(now, "comments"), kMany + 1);
    EXPECT_EQ(now["likeNum"], kMany + 1);
    EXPECT_EQ(now["commentNum"], kMany + 1);
    EXPECT_EQ(now["activityContent"], "edited");
    // A device reads the post back as the feed asks for it, every entry there.
    auto page = dave.client->send(dave.client->makeRequest(
        "records.find", {{"className", "TQActivity"}, {"where", {{"objectId", post}}},
                         {"include", "likes,creator,comments,comments.commentCreator,comments.toUser,channel"}}));
    ASSERT_TRUE(page.ok()) << page.message;
    ASSERT_EQ(page.body["results"].size(), 1u);
    EXPECT_EQ(entriesOf(page.body["results"][0], "likes"), kMany + 1);
    EXPECT_EQ(entriesOf(page.body["results"][0], "comments"), kMany + 1);
}

// Bob writes two thousand ordinary comments on Alice's post and attaches them in every form a
// device may send: past his share each attach is refused with nothing stored, and everyone else
// goes on liking and commenting, Alice editing her post.
TEST_F(LongListsTest, OneUsersCommentsCannotFreezeAPost) {
    const int64_t cap = service()->config().limits.maxUserCommentsPerPost;
    const auto spam = bulkComments(bob, 2000);
    const char* forms[] = {"Add", "AddUnique", "Batch"};
    int64_t attached = 0;
    for (size_t at = 0, round = 0; at < spam.size(); at += 100, ++round) {
        const std::vector<std::string> chunk(spam.begin() + long(at), spam.begin() + long(at + 100));
        const std::string before = databaseSnapshot(*service());
        auto answer = attach(bob, chunk, forms[round % 3]);
        if (answer.ok()) {
            attached += 100;
            continue;
        }
        EXPECT_EQ(answer.code, errc::kObjectTooLarge) << answer.message;
        EXPECT_EQ(databaseSnapshot(*service()), before) << "refused at " << at;
    }
    EXPECT_EQ(attached, cap);
    // One at a time, as the app attaches: still refused.
    EXPECT_EQ(attach(bob, {writeComment(bob)}).code, errc::kObjectTooLarge);
    EXPECT_EQ(entriesOf(stored(), "comments"), cap);

    auto liked = like(carol);
    ASSERT_TRUE(liked.ok()) << liked.message;
    auto commented = attach(carol, {writeComment(carol)});
    ASSERT_TRUE(commented.ok()) << commented.message;
    auto byAuthor = attach(alice, {writeComment(alice)});
    ASSERT_TRUE(byAuthor.ok()) << byAuthor.message;
    auto edited = save(alice, "TQActivity", post, {{"activityContent", "edited"}, {"isDel", 1}});
    ASSERT_TRUE(edited.ok()) << edited.message;
    // Bob taking one of his off may put one on again, and no more.
    auto removed = save(bob, "TQActivity", post, {{"commentNum", increment(-1)}, {"hotNum", increment(-1)},
                                                  {"comments", op("Remove", Json::array({pointer("TQComment", spam[0])}))}});
    ASSERT_TRUE(removed.ok()) << removed.message;
    EXPECT_TRUE(attach(bob, {spam[0]}).ok());
    EXPECT_EQ(attach(bob, {spam[1999]}).code, errc::kObjectTooLarge);

    const Json now = stored();
    EXPECT_EQ(entriesOf(now, "comments"), cap + 2);
    EXPECT_EQ(now["commentNum"], cap + 2);
    EXPECT_EQ(now["likeNum"], 1);
    EXPECT_EQ(now["activityContent"], "edited");
}

// What a save makes the store do (SQLite's virtual machine steps on the writer's connection),
// counted while `send` runs.
int64_t storeSteps(backend::Service& service, const std::function<void()>& send) {
    int64_t steps = 0;
    auto counted = [](void* n) {
        ++*static_cast<int64_t*>(n);
        return 0;
    };
    {
        std::lock_guard lock(service.lock());
        sqlite3_progress_handler(service.db().handle(), 1, counted, &steps);
    }
    send();
    std::lock_guard lock(service.lock());
    sqlite3_progress_handler(service.db().handle(), 0, nullptr, nullptr);
    return steps;
}

// A like, a comment and a post into a channel cost the same on a post with ten thousand likes
// and comments, or in a channel of ten thousand posts, as on an empty one.
TEST_F(LongListsTest, ASavesWorkDoesNotGrowWithTheListOrTheChannel) {
    auto svc = service();
    const std::string empty = made(alice, "TQChannel", {{"channelName", "empty"}, {"creator", pointer("_User", alice.id)}});
    const std::string full = made(alice, "TQChannel", {{"channelName", "full"}, {"creator", pointer("_User", alice.id)}});
    {
        std::lock_guard lock(svc->lock());
        backend::Transaction tx(svc->db());
        for (int i = 0; i < kMany; ++i)
            ASSERT_FALSE(svc->records()
                             .create("TQActivity", {{"creator", pointer("_User", alice.id)}, {"channel", pointer("TQChannel", full)}},
                                     1000.0 + i)
                             .error);
        ASSERT_FALSE(svc->records().update("TQChannel", full, {{"channelContentSum", kMany}}, 2000.0).error);
        ASSERT_FALSE(tx.commit());
    }
    auto intoChannel = [&](const std::string& channel) {
        return storeSteps(*svc, [&] {
            made(carol, "TQActivity", {{"creator", pointer("_User", carol.id)}, {"activityContent", "in"}, {"likes", Json::array()},
                                       {"comments", Json::array()}, {"channel", pointer("TQChannel", channel)}});
        });
    };
    intoChannel(empty);  // statements prepared, pages read once
    const int64_t intoEmpty = intoChannel(empty), intoFull = intoChannel(full);
    EXPECT_LT(double(intoFull), 1.5 * double(intoEmpty)) << intoEmpty << " steps into an empty channel";
    auto count = [&](const std::string& channel) {
        return svc->handleAsOperator("records.fetch", {{"className", "TQChannel"}, {"objectId", channel}}).body["record"]["channelContentSum"];
    };
    EXPECT_EQ(count(empty), 2);
    EXPECT_EQ(count(full), kMany + 1);

    // A like and a comment on the bare post, then on it with ten thousand of each.
    auto likeAndComment = [&](const Person& who) {
        const std::string comment = writeComment(who);
        return storeSteps(*svc, [&] {
            EXPECT_TRUE(like(who).ok());
            EXPECT_TRUE(attach(who, {comment}).ok());
        });
    };
    likeAndComment(bob);
    const int64_t onBare = likeAndComment(carol);
    bulkEntries("likes", kMany);
    bulkEntries("comments", kMany);
    const int64_t onLong = likeAndComment(dave);
    EXPECT_LT(double(onLong), 1.5 * double(onBare)) << onBare << " steps on the bare post";
}

}  // namespace
}  // namespace backendtest

namespace backendtest {
namespace {

// A smaller share set by the operator holds as the default does.
class LongListsSettingTest : public LongListsTest {
protected:
    void SetUp() override {
        fnd::Settings::shared()->set("backend_max_comments_per_user_per_post", "3");
        LongListsTest::SetUp();
    }
};

TEST_F(LongListsSettingTest, TheShareIsASetting) {
    EXPECT_TRUE(attach(bob, {writeComment(bob), writeComment(bob)}).ok());
    EXPECT_TRUE(attach(bob, {writeComment(bob)}).ok());
    EXPECT_EQ(attach(bob, {writeComment(bob)}).code, errc::kObjectTooLarge);
    EXPECT_TRUE(attach(carol, {writeComment(carol), writeComment(carol), writeComment(carol)}).ok());
    EXPECT_EQ(entriesOf(stored(), "comments"), 6);
}

}  // namespace
}  // namespace backendtest

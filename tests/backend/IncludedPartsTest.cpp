// What an answer carries of a user's long lists, over the served backend, tried as accounts that
// stuff their own lists and like a popular post would: an included record brings a bounded part
// (no followed channels, posts or conversations of a liker or an author), so the feed's page
// keeps its size whatever its likers stuffed; each list is still answered to whom it serves (the
// owner reads all of his, anyone opening a profile reads its posts), and every field the feed
// and the profile read of an included user is there.
#include <set>

#include "platform/backend/sdk/ErrorCodes.h"
#include "tests/backend/ServedRecords.h"

namespace backendtest {
namespace {

using backend::Json;

constexpr int kStuffed = 20000;

// Made-up ids in the form ids take: pointers to records that need not exist.
Json madeUpPointers(const std::string& className, int from, int count) {
    Json list = Json::array();
    for (int i = from; i < from + count; ++i) list.push_back(pointer(className, "stuff" + std::to_string(i)));
    return list;
}

class IncludedPartsTest : public ServedRecordsTest {
protected:
    void SetUp() override {
        ServedRecordsTest::SetUp();
        bob = remote("bob");
        bobId = signUp(bob, "bob")->objectId();
        popular = postBy(bob, bobId);
    }
    // The feed's first page as the app asks for it.
    backend::Answer feedPage(const std::shared_ptr<backend::Client>& by) {
        return by->send(by->makeRequest(
            "records.find", {{"className", "TQActivity"},
                             {"where", {{"isDel", 0}}},
                             {"order", "-createdAt"},
                             {"include", {"likes", "creator", "comments", "comments.commentCreator", "comments.toUser", "channel"}},
                             {"limit", 20}}));
    }
    // The app's like: the liker added to the post's likes, its counters raised.
    void like(const std::shared_ptr<backend::Client>& by, const std::string& userId) {
        auto liked = save(by, "TQActivity", popular,
                          {{"likes", op("AddUnique", Json::array({pointer("_User", userId)}))}, {"likeNum", increment(1)},
                           {"hotNum", increment(1)}});
        ASSERT_TRUE(liked.ok()) << liked.message;
    }
    backend::Answer userRecord(const std::shared_ptr<backend::Client>& by, const std::string& id, Json include) {
        return by->send(by->makeRequest("records.fetch", {{"className", "_User"}, {"objectId", id}, {"include", include}}));
    }

    std::shared_ptr<backend::Client> bob;
    std::string bobId, popular;
};

TEST_F(IncludedPartsTest, StuffedLikersLeaveTheFeedPageAtItsSize) {
    // Two likers who will stuff their lists, in the forms a save offers, and one who will not.
    struct Liker {
        const char* how;
        const char* name;
        std::shared_ptr<backend::Client> client;
        std::string id;
        std::function<void(const Liker&)> stuff;
    };
    auto wholeThenAdd = [this](const Liker& l) {
        for (const char* field : {"followChannels", "activityArray"}) {
            const char* cls = std::string(field) == "followChannels" ? "TQChannel" : "TQActivity";
            ASSERT_TRUE(save(l.client, "_User", l.id, {{field, madeUpPointers(cls, 0, kStuffed / 2)}}).ok());
            ASSERT_TRUE(save(l.client, "_User", l.id, {{field, op("Add", madeUpPointers(cls, kStuffed / 2, kStuffed / 2))}}).ok());
        }
    };
    auto uniqueAndConversations = [this](const Liker& l) {
        for (const char* field : {"followChannels", "activityArray"}) {
            const char* cls = std::string(field) == "followChannels" ? "TQChannel" : "TQActivity";
            for (int from = 0; from < kStuffed; from += kStuffed / 2)
                ASSERT_TRUE(save(l.client, "_User", l.id, {{field, op("AddUnique", madeUpPointers(cls, from, kStuffed / 2))}}).ok());
        }
        Json convs = Json::array();
        for (int i = 0; i < 6000; ++i) convs.push_back("conv" + std::to_string(100000 + i));
        ASSERT_TRUE(save(l.client, "_User", l.id, {{"convArray", convs}}).ok());
    };
    std::vector<Liker> likers = {{"whole lists, then added to", "stuffer1", remote("stuffer1"), "", wholeThenAdd},
                                 {"added uniquely, and conversations", "stuffer2", remote("stuffer2"), "", uniqueAndConversations},
                                 {"a genuine liker", "genuine", remote("genuine"), "", nullptr}};
    for (auto& l : likers) {
        l.id = signUp(l.client, l.name)->objectId();
        like(l.client, l.id);
    }
    auto before = feedPage(alice);
    ASSERT_TRUE(before.ok()) << before.message;
    const size_t pageBefore = before.body.dump().size();

    for (const auto& l : likers)
        if (l.stuff) {
            SCOPED_TRACE(l.how);
            l.stuff(l);
        }
    auto after = feedPage(alice);
    ASSERT_TRUE(after.ok()) << after.message;
    const size_t pageAfter = after.body.dump().size();
    // The same page: only the likers' dates of change moved.
    EXPECT_LE(pageAfter, pageBefore + 256) << pageBefore << " then " << pageAfter;
    const Json& post = after.body["results"][0];
    ASSERT_EQ(post["likes"].size(), likers.size());
    for (const auto& liker : post["likes"]) {
        // What the feed and the activity page read of a liker, and nothing of his lists.
        EXPECT_EQ(liker["__type"], "Object");
        EXPECT_TRUE(liker.contains("nickname")) << liker.dump().substr(0, 200);
        for (const char* list : {"followChannels", "activityArray", "convArray"}) EXPECT_FALSE(liker.contains(list)) << list;
    }
    EXPECT_EQ(post["creator"]["nickname"], "bob");
}

TEST_F(IncludedPartsTest, EachListIsAnsweredToWhomItServes) {
    ASSERT_TRUE(save(mallory, "_User", malloryId, {{"followChannels", madeUpPointers("TQChannel", 0, 100)}}).ok());
    ASSERT_TRUE(save(mallory, "_User", malloryId, {{"activityArray", madeUpPointers("TQActivity", 0, 100)}}).ok());
    ASSERT_TRUE(save(mallory, "_User", malloryId, {{"convArray", {"convA", "convB"}}}).ok());
    struct Case {
        const char* reader;
        std::shared_ptr<backend::Client> by;
        Json include;
        std::set<std::string> answered;  // of followChannels, activityArray, convArray
    };
    const Case cases[] = {
        {"the owner, his own record", mallory, Json::array(), {"followChannels", "activityArray", "convArray"}},
        {"the owner, with his posts", mallory, Json::array({"activityArray"}), {"followChannels", "activityArray", "convArray"}},
        {"another user's profile (his posts included)", alice, Json::array({"skillProperty", "activityArray"}), {"activityArray"}},
        {"the chat's look-up of a partner", alice, Json::array({"skillProperty"}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        auto answer = userRecord(c.by, malloryId, c.include);
        ASSERT_TRUE(answer.ok()) << answer.message;
        const Json& record = answer.body["record"];
        EXPECT_EQ(record["nickname"], "mallory");
        for (const char* list : {"followChannels", "activityArray", "convArray"})
            EXPECT_EQ(record.contains(list), c.answered.count(list) > 0) << list;
        if (c.answered.count("followChannels")) {
            EXPECT_EQ(record["followChannels"].size(), 100u);
        }
        if (c.answered.count("activityArray")) {
            EXPECT_EQ(record["activityArray"].size(), 100u);
        }
    }
    // Included in another record (a post's author), the owner's own record brings none either.
    const std::string hers = postBy(mallory, malloryId);
    auto post = mallory->send(mallory->makeRequest("records.fetch", {{"className", "TQActivity"}, {"objectId", hers}, {"include", "creator"}}));
    ASSERT_TRUE(post.ok()) << post.message;
    EXPECT_EQ(post.body["record"]["creator"]["nickname"], "mallory");
    EXPECT_FALSE(post.body["record"]["creator"].contains("followChannels"));
}

}  // namespace
}  // namespace backendtest

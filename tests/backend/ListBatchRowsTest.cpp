// A Batch of changes to one list (what a device sends when two changes to a list are pending)
// is made on the list's rows one after the other, as the plain operations are: over the
// network, a like, an unlike and a like again in one save on a post of 1,000 likes write a
// few rows, not the whole list again, and leave the list and its counters as the operations
// in memory would.
#include <sqlite3.h>

#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;

Json op(const char* name, const Json& object) { return Json{{"__op", name}, {"objects", Json::array({object})}}; }
Json batch(Json ops) { return Json{{"__op", "Batch"}, {"ops", std::move(ops)}}; }

class ListBatchRowsTest : public ServedTest {
protected:
    // Rows the writer's connection has written so far.
    int64_t rowsWritten() {
        std::lock_guard lock(service()->lock());
        return sqlite3_total_changes64(service()->db().handle());
    }
};

TEST_F(ListBatchRowsTest, ABatchOnALongListWritesAFewRows) {
    auto alice = remote("alice");
    auto bob = remote("bob");
    const std::string aliceId = signUp(alice, "alice")->objectId();
    const std::string bobId = signUp(bob, "bob")->objectId();
    constexpr size_t kLikes = 1000;
    Json likes = Json::array();
    for (size_t i = 0; i < kLikes; ++i) likes.push_back(pointer("_User", "liker" + std::to_string(i)));
    auto post = service()->handleAsOperator(
        "records.save", {{"className", "TQActivity"},
                         {"changes", {{"creator", pointer("_User", aliceId)}, {"activityContent", "hot"}, {"likes", likes}}}});
    ASSERT_TRUE(post.ok()) << post.message;
    const std::string postId = post.body["record"]["objectId"];
    auto save = [&](Json changes) {
        return bob->send(bob->makeRequest("records.save", {{"className", "TQActivity"}, {"objectId", postId}, {"changes", std::move(changes)}}));
    };
    const Json me = pointer("_User", bobId);
    // Bob's device has written once already: what it writes the first time is not counted.
    ASSERT_TRUE(save({{"likes", op("Remove", me)}}).ok());
    const int64_t before = rowsWritten();
    auto answer = save({{"likes", batch({op("AddUnique", me), op("Remove", me), op("AddUnique", me)})},
                        {"likeNum", Json{{"__op", "Increment"}, {"amount", 1}}},
                        {"hotNum", Json{{"__op", "Increment"}, {"amount", 1}}}});
    ASSERT_TRUE(answer.ok()) << answer.message;
    EXPECT_LT(rowsWritten() - before, 100) << "the list was written again";
    EXPECT_EQ(answer.body["record"]["likeNum"], kLikes + 1);
    const Json stored = service()->handleAsOperator("records.fetch", {{"className", "TQActivity"}, {"objectId", postId}}).body["record"];
    ASSERT_EQ(stored["likes"].size(), kLikes + 1);
    EXPECT_EQ(stored["likes"][0], likes[0]);
    EXPECT_EQ(stored["likes"][kLikes - 1], likes[kLikes - 1]);
    EXPECT_EQ(stored["likes"][kLikes], me);
    EXPECT_EQ(stored["hotNum"], kLikes + 1);
    // The unlike in a Batch too.
    ASSERT_TRUE(save({{"likes", batch({op("Remove", me), op("Remove", me)})}}).ok());
    const Json after = service()->handleAsOperator("records.fetch", {{"className", "TQActivity"}, {"objectId", postId}}).body["record"];
    EXPECT_EQ(after["likes"], likes);
    EXPECT_EQ(after["likeNum"], kLikes);
}

}  // namespace
}  // namespace backendtest

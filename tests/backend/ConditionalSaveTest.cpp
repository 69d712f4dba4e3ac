// Saves with a condition on the stored record: what makes a like count once however many
// stale copies the user taps through.
#include "platform/backend/sdk/ErrorCodes.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::BackendObject;
using backend::BackendQuery;

// Starts each test from one saved post of Alice's with likeNum 0 and an empty likes list. Tests
// change copies of it and read the result back with a new copy.
class ConditionalSaveTest : public TwoUserTest {
protected:
    void SetUp() override {
        TwoUserTest::SetUp();
        activity = BackendObject::create("TQActivity", a);
        activity->set("creator", fnd::Value(std::static_pointer_cast<BackendObject>(alice)));
        activity->set("likeNum", 0);
        activity->set("likes", fnd::Array{});
        ASSERT_TRUE(activity->save().ok());
    }
    // Fetches the post from the store through the given client. Two copies taken before a save
    // both hold the old state, which is how a stale one is made.
    std::shared_ptr<BackendObject> copy(const std::shared_ptr<backend::Client>& on) {
        return BackendQuery("TQActivity", on).getObjectWithId(activity->objectId()).value;
    }
    // A condition that holds while the stored likes lack the user. The query only carries the
    // condition; the save itself goes through the client of the record being saved.
    BackendQuery notLikedBy(const std::shared_ptr<backend::BackendUser>& user) {
        BackendQuery q("TQActivity", a);
        q.whereKeyDoesNotContainAllObjectsInArray("likes", fnd::Array{fnd::Value(std::static_pointer_cast<BackendObject>(user))});
        return q;
    }
    // Likes through `record` when the user is not among the stored likes yet.
    fnd::MaybeError like(const std::shared_ptr<BackendObject>& record, const std::shared_ptr<backend::BackendUser>& user) {
        // The user and the step go out in one save, so the condition admits or refuses both
        // together.
        record->addUniqueObject(fnd::Value(std::static_pointer_cast<BackendObject>(user)), "likes");
        record->incrementKey("likeNum");
        bool done = false;
        fnd::MaybeError result;
        // The answer arrives in a callback, and runUntil waits for it. The result stays empty when
        // the save went through.
        record->saveInBackgroundIf(notLikedBy(user), [&](bool, fnd::MaybeError e) {
            result = e;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return result;
    }
    std::shared_ptr<BackendObject> activity;
};

// Both copies are read at 0 likes. The first like brings the count to 1; the second is judged by
// the stored list, which now has Alice, and not by the stale copy, which still lacks her.
TEST_F(ConditionalSaveTest, AStaleCopysSecondLikeIsRefusedAndChangesNothing) {
    auto first = copy(a);
    auto stale = copy(a);
    EXPECT_FALSE(like(first, alice));
    auto error = like(stale, alice);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, backend::errc::kConditionNotMet);
    auto stored = copy(a);
    EXPECT_EQ(stored->getInt("likeNum"), 1);
    EXPECT_EQ(stored->getArray("likes").size(), 1u);
    // Another user's like, from his own device, still counts.
    EXPECT_FALSE(like(copy(b), bob));
    // Read afresh: 1 from Alice and 1 from Bob make 2.
    EXPECT_EQ(copy(a)->getInt("likeNum"), 2);
}

// The opposite condition, used for taking a like back: it holds only while the user is in the
// stored list.
TEST_F(ConditionalSaveTest, AContainsConditionHoldsOnlyWhileTheUserIsListed) {
    EXPECT_FALSE(like(copy(a), alice));
    BackendQuery liked("TQActivity", a);
    liked.whereKeyContainsAllObjectsInArray("likes", fnd::Array{fnd::Value(std::static_pointer_cast<BackendObject>(alice))});
    // Removes Alice and steps the count by -1 in one save, under the condition that she is listed.
    auto run = [&](const std::shared_ptr<BackendObject>& record) {
        record->removeObject(fnd::Value(std::static_pointer_cast<BackendObject>(alice)), "likes");
        record->incrementKey("likeNum", -1);
        bool done = false;
        fnd::MaybeError result;
        record->saveInBackgroundIf(liked, [&](bool, fnd::MaybeError e) {
            result = e;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return result;
    };
    // Both copies are read while Alice is listed. The first unlike takes the count from 1 to 0;
    // the second no longer meets the condition, so no second step is taken.
    auto one = copy(a), two = copy(a);
    EXPECT_FALSE(run(one));
    auto second = run(two);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->code, backend::errc::kConditionNotMet);
    EXPECT_EQ(copy(a)->getInt("likeNum"), 0);
    EXPECT_TRUE(copy(a)->getArray("likes").empty());
}

TEST_F(ConditionalSaveTest, BadConditionsAreRefusedWithoutWriting) {
    struct Case {
        const char* name;
        backend::Json where;
        int64_t code;
    };
    // Malformed conditions come first, each with a code for what is wrong in it. The last two are
    // well formed but untrue, and get the same code as a stale like. An objectId inside the
    // condition does not change which record is saved; it is one more thing to be met.
    const std::vector<Case> cases = {
        {"not an object", backend::Json::array({1}), backend::errc::kInvalidQuery},
        {"unknown operator", backend::Json{{"likeNum", {{"$drop", 1}}}}, backend::errc::kInvalidQuery},
        {"negation of a plain value", backend::Json{{"likeNum", {{"$not", 1}}}}, backend::errc::kInvalidQuery},
        {"key with SQL in it", backend::Json{{"likeNum') OR 1=1 --", 0}}, backend::errc::kInvalidKeyName},
        {"never met", backend::Json{{"likeNum", 99}}, backend::errc::kConditionNotMet},
        {"another record's id", backend::Json{{"objectId", "nope"}, {"likeNum", 99}}, backend::errc::kConditionNotMet},
    };
    for (const auto& c : cases) {
        // Written by hand and not through the SDK, to send conditions of any shape. The change
        // itself is valid, so the refusal must come from the condition.
        backend::Json body{{"className", "TQActivity"},
                           {"objectId", activity->objectId()},
                           {"changes", {{"likeNum", {{"__op", "Increment"}, {"amount", 5}}}}},
                           {"where", c.where}};
        auto answer = a->send(a->makeRequest("records.save", body));
        EXPECT_FALSE(answer.ok()) << c.name;
        EXPECT_EQ(answer.code, c.code) << c.name;
    }
    EXPECT_EQ(copy(a)->getInt("likeNum"), 0);
}

// A condition is held against a stored record, and a new one has none. It is refused both through
// the SDK and as a plain request.
TEST_F(ConditionalSaveTest, AConditionOnANewRecordIsRefused) {
    auto fresh = BackendObject::create("TQActivity", a);
    fresh->set("creator", fnd::Value(std::static_pointer_cast<BackendObject>(alice)));
    bool done = false;
    fnd::MaybeError error;
    fresh->saveInBackgroundIf(BackendQuery("TQActivity", a), [&](bool, fnd::MaybeError e) {
        error = e;
        done = true;
    });
    waitFor([&] { return done; });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, backend::errc::kMissingObjectId);
    // An empty condition demands nothing, yet it is refused as well: that a condition is given at
    // all is what counts on a new record.
    auto answer = a->send(a->makeRequest("records.save", backend::Json{{"className", "TQActivity"},
                                                                        {"changes", {{"creator", pointer("_User", alice->objectId())}}},
                                                                        {"where", backend::Json::object()}}));
    EXPECT_EQ(answer.code, backend::errc::kMissingObjectId);
}

}  // namespace
}  // namespace backendtest

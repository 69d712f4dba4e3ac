#include "platform/backend/sdk/BackendQuery.h"
#include "tests/backend/BackendFixture.h"

namespace backendtest {
namespace {

using backend::BackendObject;
using backend::BackendObjectPtr;

// Records that point at each other (a post and its creator's activityArray, a note and its
// post's comments, shaped as the app's activities and comments are) must not keep each other
// alive. The records are of plain classes: how the SDK holds them does not depend on the class.
class RecordCycleTest : public TwoUserTest {
protected:
    void SetUp() override {
        TwoUserTest::SetUp();
        for (const char* className : {"TQCreator", "TQPost", "TQPostNote", "TQThing"}) operatorMakesClass(className);
    }
    BackendObjectPtr saved(const std::string& className, const fnd::Dictionary& fields = {}) {
        auto record = BackendObject::create(className, a);
        for (const auto& [key, value] : fields) record->set(key, value);
        EXPECT_TRUE(record->save().ok());
        return record;
    }
};

TEST_F(RecordCycleTest, ActivityInItsCreatorsListIsFreedAndReadsWhileHeld) {
    std::weak_ptr<BackendObject> weakActivity, weakCreator;
    {
        auto creator = BackendObject::create("TQCreator", a);
        ASSERT_TRUE(creator->save().ok());
        auto activity = saved("TQPost");
        activity->set("creator", creator);
        creator->addObject(activity, "activityArray");
        weakActivity = activity;
        weakCreator = creator;

        // While both live, each reads the other itself.
        EXPECT_EQ(activity->getPointer("creator"), creator);
        ASSERT_EQ(creator->getArray("activityArray").size(), 1u);
        EXPECT_EQ(creator->getArray("activityArray")[0].as<BackendObject>(), activity);
        EXPECT_EQ(activity->get("creator").as<BackendObject>(), creator);
        ASSERT_TRUE(activity->save().ok());
        ASSERT_TRUE(creator->save().ok());

        // The list keeps its member: the activity's back pointer is the one that gives way,
        // and reads as a pointer to the creator once the creator is gone.
        std::string creatorId = creator->objectId();
        creator.reset();
        ASSERT_TRUE(weakCreator.expired());
        auto gone = activity->getPointer("creator");
        ASSERT_TRUE(gone);
        EXPECT_EQ(gone->objectId(), creatorId);
        EXPECT_FALSE(gone->isDataAvailable());
        EXPECT_EQ(activity->getPointer("creator"), gone);
        ASSERT_TRUE(gone->fetch().ok());
        EXPECT_EQ(gone->getArray("activityArray").size(), 1u);
    }
    EXPECT_TRUE(weakActivity.expired());
    EXPECT_TRUE(weakCreator.expired());
}

TEST_F(RecordCycleTest, ACommentAndItsActivityAreFreedAndStoredAsPointers) {
    std::weak_ptr<BackendObject> weakActivity, weakComment;
    std::string activityId, commentId;
    {
        auto activity = saved("TQPost");
        auto comment = saved("TQPostNote", {{"commentContent", "评论"}});
        comment->set("activity", activity);
        ASSERT_TRUE(comment->save().ok());
        activity->incrementKey("commentNum");
        activity->addObject(comment, "comments");
        ASSERT_TRUE(activity->save().ok());
        // Adding the same comment again through a unique add finds it behind the link.
        activity->addUniqueObject(comment, "comments");
        EXPECT_EQ(activity->getArray("comments").size(), 1u);
        EXPECT_EQ(comment->getPointer("activity"), activity);
        weakActivity = activity;
        weakComment = comment;
        activityId = activity->objectId();
        commentId = comment->objectId();
    }
    EXPECT_TRUE(weakActivity.expired());
    EXPECT_TRUE(weakComment.expired());

    // What was stored are plain pointers both ways.
    backend::BackendQuery query("TQPost", a);
    query.includeKey("comments");
    auto found = query.getObjectWithId(activityId);
    ASSERT_TRUE(found.ok());
    auto comments = found.value->getArray("comments");
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0].as<BackendObject>()->getString("commentContent"), "评论");
    EXPECT_EQ(comments[0].as<BackendObject>()->getPointer("activity")->objectId(), activityId);
    EXPECT_EQ(found.value->getInt("commentNum"), 1);
}

TEST_F(RecordCycleTest, ListsSetWholeSelfReferencesAndLongerRingsAreFreed) {
    std::vector<std::weak_ptr<BackendObject>> watched;
    {
        // A list set whole, the way the posting code stores the creator's activityArray.
        auto creator = saved("TQCreator");
        auto first = saved("TQPost");
        auto second = saved("TQPost");
        first->set("creator", creator);
        second->set("creator", creator);
        creator->set("activityArray", fnd::Array{fnd::Value(first), fnd::Value(second)});
        EXPECT_EQ(first->getPointer("creator"), creator);
        // A record holding itself, and a ring of three.
        auto self = saved("TQThing");
        self->set("me", fnd::Dictionary{{"again", self}});
        EXPECT_EQ(self->getDictionary("me")["again"].as<BackendObject>(), self);
        auto x = saved("TQThing"), y = saved("TQThing"), z = saved("TQThing");
        x->set("next", y);
        y->set("next", z);
        z->addObject(x, "next");
        EXPECT_EQ(z->getArray("next")[0].as<BackendObject>(), x);
        ASSERT_TRUE(z->save().ok());
        watched = {creator, first, second, self, x, y, z};
        // Removing through the link finds the member.
        z->removeObject(x, "next");
        EXPECT_TRUE(z->getArray("next").empty());
        z->addObject(x, "next");
    }
    for (const auto& w : watched) EXPECT_TRUE(w.expired());
}

}  // namespace
}  // namespace backendtest

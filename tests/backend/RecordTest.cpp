/*
 * Runs the record layer end to end: records are created, changed, saved and then mostly read back
 * through a fresh query, so that the checks see what was stored and not just the local copy.
 * Blocking calls return their result or error directly. Background calls report through lambdas
 * that capture locals of the test by reference, so a test has to wait with waitFor before it reads
 * those flags or returns. The shared fixture supplies the users and devices, and its SetUp must
 * have finished before a test body saves anything.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <set>
#include "tests/backend/BackendFixture.h"

namespace backendtest {
namespace {

using backend::BackendObject;
using backend::BackendQuery;

class RecordTest : public TwoUserTest {
protected:
    // The base fixture is prepared first, then the two classes that these tests fill with their
    // own records are made. TQSkillProperty and the TQConfig classes are used below without being
    // made here.
    void SetUp() override {
        TwoUserTest::SetUp();
        for (const char* className : {"TQMisc", "TQMiscPart"}) operatorMakesClass(className);
    }
};

TEST_F(RecordTest, AtomicOperationsFromTwoDevicesBothCount) {
    auto activity = BackendObject::create("TQMisc", a);
    activity->set("count", 0);
    activity->set("members", fnd::Array{});
    activity->set("tags", fnd::Array{"old"});
    ASSERT_TRUE(activity->save().ok());
    // mine is another handle to the same loaded record as activity, while theirs is loaded
    // separately by id. Both start from count 0, no members and the tag "old", and neither sees
    // the other's pending changes.
    auto mine = activity;
    auto theirs = BackendQuery("TQMisc", b).getObjectWithId(activity->objectId()).value;
    ASSERT_TRUE(theirs);

    // Each side queues operations, not final values. If a save wrote whole fields, the later one
    // would overwrite the earlier and count would end as 1 or 2.
    mine->incrementKey("count");
    mine->addObject(alice, "members");
    mine->removeObject("old", "tags");
    theirs->incrementKey("count", 2);
    theirs->addUniqueObject(bob, "members");
    theirs->addUniqueObject("new", "tags");
    // Changes apply to the loaded record at once.
    EXPECT_EQ(mine->getInt("count"), 1);
    EXPECT_EQ(mine->getArray("members").size(), 1u);
    int done = 0;
    // done rises by one only for a save that reports ok and carries no error, so a single failure
    // keeps it below 2 and the wait is never satisfied.
    mine->saveInBackground([&](bool ok, fnd::MaybeError e) { done += ok && !e; });
    theirs->saveInBackground([&](bool ok, fnd::MaybeError e) { done += ok && !e; });
    waitFor([&] { return done == 2; });

    // A fresh load shows the merged result: 0 + 1 + 2 = 3 for the counter, and "old" removed with
    // "new" added for the tags. The member checks also rely on order, alice before bob, which
    // matches the order in which the saves were started.
    auto stored = BackendQuery("TQMisc", a).getObjectWithId(activity->objectId()).value;
    EXPECT_EQ(stored->getInt("count"), 3);
    auto likes = stored->getArray("members");
    ASSERT_EQ(likes.size(), 2u);
    EXPECT_TRUE(likes[0].as<BackendObject>()->isSameRecord(alice));
    EXPECT_TRUE(likes[1].as<BackendObject>()->isSameRecord(bob));
    EXPECT_EQ(stored->getArray("tags"), (fnd::Array{"new"}));
    // The counter of the saved copy follows the stored sum.
    EXPECT_EQ(theirs->getInt("count"), 3);
}

TEST_F(RecordTest, UpdatedAtMovesOnAnIncrementOnlySave) {
    auto channel = BackendObject::create("TQMisc", a);
    channel->set("count", 0);
    ASSERT_TRUE(channel->save().ok());
    // Taken as a value, because the next save is expected to change updatedAt on this same object.
    auto first = *channel->updatedAt();
    EXPECT_EQ(first, *channel->createdAt());
    channel->incrementKey("count");
    ASSERT_TRUE(channel->save().ok());
    EXPECT_GT(*channel->updatedAt(), first);
    EXPECT_EQ(channel->getInt("count"), 1);
    // Even within the same instant of the clock.
    auto second = *channel->updatedAt();
    channel->incrementKey("count");
    ASSERT_TRUE(channel->save().ok());
    EXPECT_GT(*channel->updatedAt(), second);
}

TEST_F(RecordTest, FieldKindsRoundTrip) {
    auto record = BackendObject::create("TQMisc", a);
    // 2^40 does not fit in 32 bits, so a narrowing anywhere on the way to the store and back would
    // show up.
    record->set("int", int64_t{1} << 40);
    record->set("double", 2.5);
    record->set("flag", true);
    record->set("text", "文字");
    // The half second checks that fractions survive. It is exact in binary floating point, which
    // is why the plain equality below is enough.
    record->set("when", fnd::Date{1450000000.5});
    record->set("pointer", alice);
    record->set("list", fnd::Array{1, "two", alice});
    record->set("dict", fnd::Dictionary{{"k", "v"}, {"n", 3}});
    ASSERT_TRUE(record->save().ok());
    auto r = BackendQuery("TQMisc", b).getObjectWithId(record->objectId()).value;
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getInt("int"), int64_t{1} << 40);
    // A missing key reads as 0 and is not an error, so getInt alone cannot tell an absent field
    // from a stored zero.
    EXPECT_EQ(r->getInt("absent"), 0);
    EXPECT_DOUBLE_EQ(r->getDouble("double"), 2.5);
    EXPECT_TRUE(r->getBool("flag"));
    EXPECT_EQ(r->getString("text"), "文字");
    EXPECT_EQ(r->getDate("when")->seconds, 1450000000.5);
    EXPECT_TRUE(r->getPointer("pointer")->isSameRecord(alice));
    EXPECT_EQ(r->getArray("list").size(), 3u);
    EXPECT_EQ(r->getDictionary("dict")["k"].asString(), "v");
    // Setting changes the loaded record only.
    r->set("text", "改了");
    EXPECT_EQ(BackendQuery("TQMisc", a).getObjectWithId(record->objectId()).value->getString("text"), "文字");
    // Removing a field deletes it at save.
    r->removeObjectForKey("text");
    // The same key was set to a new text just before it was removed. The later removal must win
    // over that pending change.
    ASSERT_TRUE(r->save().ok());
    EXPECT_FALSE(BackendQuery("TQMisc", a).getObjectWithId(record->objectId()).value->has("text"));
}

// Two new records that point at each other have no order to be saved in: the save fails
// with a clear error (blocking and in the background) instead of recursing without end, and
// the pair saves once one of them has been stored.
TEST_F(RecordTest, NewRecordsPointingAtEachOtherFailCleanly) {
    auto first = BackendObject::create("TQMisc", a);
    auto second = BackendObject::create("TQMiscPart", a);
    // Each record needs the other's objectId before it can be stored, and neither has one yet.
    first->set("channel", second);
    second->set("origin", first);

    auto blocking = first->save();
    ASSERT_TRUE(blocking.error);
    EXPECT_EQ(blocking.error->code, backend::errc::kInvalidPointer);

    bool done = false;
    // The same cycle is entered from the other end. A failing ASSERT_TRUE leaves only the lambda,
    // so done would stay false.
    second->saveInBackground([&](bool ok, fnd::MaybeError e) {
        EXPECT_FALSE(ok);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, backend::errc::kInvalidPointer);
        done = true;
    });
    waitFor([&] { return done; });

    // Dropping one pointer breaks the cycle: saving first stores second along with it. After that
    // both have ids, and the pointer back can be set and saved.
    second->removeObjectForKey("origin");
    ASSERT_TRUE(first->save().ok());
    second->set("origin", first);
    EXPECT_TRUE(second->save().ok());
}

TEST_F(RecordTest, SavingCascadesToNewPointedRecords) {
    auto property = BackendObject::create("TQSkillProperty", a);
    property->set("userTitle", "土豪");
    auto comment = BackendObject::create("TQMiscPart", a);
    comment->set("commentContent", "hi");
    auto activity = BackendObject::create("TQMisc", a);
    activity->set("skill", property);
    activity->addObject(comment, "comments");
    // Only activity is saved explicitly. The new records it reaches, one through a pointer field
    // and one inside an array, must get their ids from this call.
    ASSERT_TRUE(activity->save().ok());
    EXPECT_FALSE(property->objectId().empty());
    EXPECT_FALSE(comment->objectId().empty());
    auto q = BackendQuery("TQMisc", b);
    // The included keys bring the fields of the pointed records with the result, since the checks
    // below read userTitle and commentContent through them.
    q.includeKey("skill");
    q.includeKey("comments");
    auto stored = q.getObjectWithId(activity->objectId()).value;
    EXPECT_EQ(stored->getPointer("skill")->getString("userTitle"), "土豪");
    EXPECT_EQ(stored->getArray("comments")[0].as<BackendObject>()->getString("commentContent"), "hi");

    auto other = BackendObject::create("TQMisc", a);
    // No local handle is kept for this nested record, so its id is checked through the field of
    // other.
    other->set("skill", BackendObject::create("TQSkillProperty", a));
    bool done = false;
    other->saveInBackground([&](bool ok, fnd::MaybeError e) {
        EXPECT_TRUE(ok);
        EXPECT_FALSE(e);
        done = true;
    });
    waitFor([&] { return done; });
    EXPECT_FALSE(other->getPointer("skill")->objectId().empty());
}

TEST_F(RecordTest, FetchDeleteAndDeleteAll) {
    auto activity = BackendObject::create("TQMisc", a);
    activity->set("count", 1);
    ASSERT_TRUE(activity->save().ok());
    // This handle starts with a class and an id only; fetchIfNeeded then loads its fields.
    auto pointer = BackendObject::withoutData("TQMisc", activity->objectId(), b);
    EXPECT_FALSE(pointer->isDataAvailable());
    ASSERT_TRUE(pointer->fetchIfNeeded().ok());
    EXPECT_EQ(pointer->getInt("count"), 1);
    activity->incrementKey("count", 4);
    ASSERT_TRUE(activity->save().ok());
    bool fetched = false;
    // The handle already has data by now, so a plain fetch is used to pick up the change 1 + 4 =
    // 5. It refreshes the same object, which is also the one passed to the callback.
    pointer->fetchInBackground([&](backend::BackendObjectPtr o, fnd::MaybeError e) {
        EXPECT_FALSE(e);
        EXPECT_EQ(o, pointer);
        fetched = true;
    });
    waitFor([&] { return fetched; });
    EXPECT_EQ(pointer->getInt("count"), 5);

    ASSERT_TRUE(pointer->deleteObject().ok());
    // The record was deleted through the other handle, so activity still holds its id and fetching
    // it must report that nothing is there.
    auto gone = activity->fetch();
    ASSERT_TRUE(gone.error);
    EXPECT_EQ(gone.error->code, backend::errc::kObjectNotFound);

    backend::ObjectList list;
    for (int i = 0; i < 3; ++i) {
        auto o = BackendObject::create("TQMiscPart", a);
        o->set("n", i);
        ASSERT_TRUE(o->save().ok());
        list.push_back(o);
    }
    bool deleted = false;
    BackendObject::deleteAllInBackground(list, [&](bool ok, fnd::MaybeError) { deleted = ok; });
    waitFor([&] { return deleted; });
    // This counts the whole class, so 0 is reached only when the three records above are its only
    // contents.
    EXPECT_EQ(BackendQuery("TQMiscPart", a).countObjects().value, 0);
}

TEST_F(RecordTest, CallbacksArriveOnTheMainQueueAndBlockingCallsNeedNoLoop) {
    // Blocking calls complete without the main loop running.
    auto record = BackendObject::create("TQMisc", a);
    record->set("activityContent", "x");
    ASSERT_TRUE(record->save().ok());
    ASSERT_TRUE(BackendQuery("TQMisc", a).getFirstObject().ok());
    // Nothing may be left queued on the main loop by the blocking calls. This has to be checked
    // before the background save below queues its callback.
    EXPECT_EQ(fnd::RunLoop::main().pendingCount(), 0u);

    bool onMain = false, called = false;
    record->incrementKey("count");
    record->saveInBackground([&](bool, fnd::MaybeError) {
        onMain = fnd::RunLoop::main().isMainThread();
        called = true;
    });
    EXPECT_FALSE(called);  // never synchronously
    waitFor([&] { return called; });
    EXPECT_TRUE(onMain);
}

TEST_F(RecordTest, AccessRules) {
    // Another device cannot write my user record.
    auto mine = BackendQuery::userQuery(b).getObjectWithId(alice->objectId()).value;
    ASSERT_TRUE(mine);
    // The change to the loaded copy is accepted locally; the refusal comes at save.
    mine->set("nickname", "hacked");
    auto denied = mine->save();
    ASSERT_TRUE(denied.error);
    EXPECT_EQ(denied.error->code, backend::errc::kOperationForbidden);
    EXPECT_EQ(BackendQuery::userQuery(a).getObjectWithId(alice->objectId()).value->getString("nickname"), "alice");
    // Passwords are never stored in the record nor sent back.
    EXPECT_FALSE(mine->has("password"));
    // The operator's classes are read-only for devices.
    auto card = BackendObject::create("TQConfig_Card", a);
    card->set("cardNo", 999);
    EXPECT_EQ(card->save().error->code, backend::errc::kOperationForbidden);
    // A device without a signed-in user can read the catalogue and users but no app class.
    auto anonymous = device("anonymous");
    EXPECT_TRUE(BackendQuery("TQConfig_Card", anonymous).findObjects().ok());
    EXPECT_TRUE(BackendQuery::userQuery(anonymous).findObjects().ok());
    auto blocked = BackendQuery("TQActivity", anonymous).findObjects();
    ASSERT_TRUE(blocked.error);
    EXPECT_EQ(blocked.error->code, backend::errc::kSessionMissing);
    auto write = BackendObject::create("TQActivity", anonymous);
    EXPECT_EQ(write->save().error->code, backend::errc::kSessionMissing);
    // A signed-in user writes another user's effects record (a skill cast).
    auto effects = BackendObject::create("TQSkillProperty", a);
    // Unlike a user record, this one can be changed by a user who did not create it.
    ASSERT_TRUE(effects->save().ok());
    auto cast = BackendQuery("TQSkillProperty", b).getObjectWithId(effects->objectId()).value;
    cast->set("userTitle", "土豪");
    EXPECT_TRUE(cast->save().ok());
}

TEST_F(RecordTest, SeededCatalogueAndParameters) {
    auto q = BackendQuery("TQConfig_Card", a);
    q.orderByAscending("cardNo");
    // The limit must be at least the size of the catalogue, because the number of cards found is
    // compared with a full count further down.
    q.setLimit(1000);
    auto cards = q.findObjects();
    ASSERT_TRUE(cards.ok());
    ASSERT_GE(cards.value.size(), 24u);
    std::set<int64_t> categories;
    bool otherLevel = false;
    for (const auto& c : cards.value) {
        categories.insert(c->getInt("cardSkillCategory"));
        otherLevel = otherLevel || c->getString("cardSkillLevel") != "1";
    }
    // Set equality demands that each category from 1 to 4 occurs and no other does. A card without
    // the field would read as 0 and fail here.
    EXPECT_EQ(categories, (std::set<int64_t>{1, 2, 3, 4}));
    EXPECT_TRUE(otherLevel);
    EXPECT_EQ(cards.value.front()->getInt("cardNo"), 1);
    // Only the number of records in the two classes is compared, not their contents.
    EXPECT_EQ(BackendQuery("TQConfig_Card_Review", a).countObjects().value, int64_t(cards.value.size()));
    // The welcome account exists and its id became the setting.
    auto welcome = fnd::Settings::shared()->get("welcome_account_id");
    ASSERT_FALSE(welcome.empty());
    EXPECT_TRUE(BackendQuery::userQuery(a).getObjectWithId(welcome).ok());
}

}  // namespace
}  // namespace backendtest

/*
 * Runs the query side of the SDK against a service filled with a small, fixed set of records, and
 * checks what comes back. The fixture signs up two users on two devices and stores five
 * activities, a channel and a comment through the ordinary save path, so the tests also lean on
 * saving, likes and the service's copies of the author. A table then tries the constraint kinds
 * with find and count, and single tests cover included pointers, files, the cache, subclasses and
 * refused input. Expected results are written against the fixture's rows, so a changed row can
 * break tests far from it.
 */
#include <algorithm>
#include <functional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/UrlSession.h"
#include "tests/backend/BackendFixture.h"

namespace backendtest {
namespace {

using backend::BackendObject;
using backend::BackendObjectPtr;
using backend::BackendQuery;

// Five activities with known fields, by two authors, one channel, one comment.
class QueryTest : public BackendTest {
protected:
    // The order matters: users come before what they create, the channel before the activities
    // that point to it, and the activities before the comment and Alice's list. ASSERT stops at
    // the first failed save, since later steps need the ids of earlier ones.
    void SetUp() override {
        client = device("device");
        bobClient = device("bob");
        bob = signUp(bobClient, "bob");
        alice = signUp(client, "alice");
        channel = BackendObject::create("TQChannel", client);
        channel->set("channelName", "频道");
        channel->set("creator", alice);
        auto savedChannel = channel->save();
        ASSERT_TRUE(savedChannel.ok()) << (savedChannel.error ? savedChannel.error->description : "");
        struct Row {
            int gender, special;
            const char* city;
            int hot;
            std::vector<const char*> tags;
            bool hasTags, byAlice, inChannel, deleted, note;
        };
        // Row i becomes the activity with content "a" + i. Rows 0, 2 and 4 are Alice's, row 2 is
        // the one marked deleted, and rows 1 and 3 share the value 3 so that a second order key
        // has a tie to break.
        std::vector<Row> rows = {
            {0, 0, "北京", 5, {"x", "y"}, true, true, true, false, false},
            {1, 0, "上海", 3, {"x"}, true, false, false, false, false},
            {1, 1, "北京", 9, {"y"}, true, true, false, true, false},
            {0, 1, "广州", 3, {"x", "y", "z"}, true, false, true, false, true},
            {1, 0, "北京", 7, {}, false, true, false, false, false},
        };
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            // Each activity is saved by its author: nobody posts in another user's name. Its
            // copies of him are the service's, from his record as it stands.
            auto author = r.byAlice ? alice : bob;
            // The author's record is saved before his activity because creatorGender and
            // creatorLocation are filled from it at that moment. Alice ends with gender 1, yet a0
            // keeps the 0 she had when it was saved; the feed case depends on that.
            author->set("gender", r.gender);
            author->set("locationStr", r.city);
            ASSERT_TRUE(author->save().ok());
            auto a = BackendObject::create("TQActivity", r.byAlice ? client : bobClient);
            a->set("activityContent", "a" + std::to_string(i));
            a->set("isSpecial", r.special);
            a->set("rank", r.hot);
            a->set("isDel", r.deleted ? 1 : 0);
            a->set("creator", r.byAlice ? fnd::Value(alice) : fnd::Value(bob));
            // A row without tags leaves the key unset, which is not the same as storing an empty
            // list. The channel and note below are left out in the same way, for the cases about
            // missing keys.
            if (r.hasTags) {
                fnd::Array tags;
                for (auto t : r.tags) tags.push_back(t);
                a->set("tags", tags);
            }
            if (r.inChannel) a->set("channel", channel);
            if (r.note) a->set("note", "有备注");
            ASSERT_TRUE(a->save().ok());
            // Each like is its liker's own, from his own device.
            std::vector<std::pair<std::shared_ptr<backend::Client>, std::shared_ptr<backend::BackendUser>>> likers;
            // Alice likes a0 and a1, Bob likes a1 alone. That makes a1 the single match when both
            // are asked for in likes.
            if (i <= 1) likers.push_back({client, alice});
            if (i == 1) likers.push_back({bobClient, bob});
            for (const auto& [on, user] : likers) {
                // The liker works on a copy fetched through his own client, so the save goes out
                // under his session and not the author's.
                auto copy = BackendQuery("TQActivity", on).getObjectWithId(a->objectId()).value;
                ASSERT_TRUE(copy);
                copy->addUniqueObject(user, "likes");
                ASSERT_TRUE(copy->save().ok());
            }
            // The likes were saved through other copies, so this object is fetched again before
            // the tests use it.
            ASSERT_TRUE(a->fetch().ok());
            activities.push_back(a);
            // Puts a step between the creation times, so ordering by createdAt and the "date
            // after" case have one clear answer.
            fnd::Clock::shared().advance(1);
        }
        comment = BackendObject::create("TQComment", bobClient);
        comment->set("commentContent", "沙发");
        comment->set("commentCreator", bob);
        comment->set("activity", activities[0]);
        ASSERT_TRUE(comment->save().ok());
        // Bob attaches his comment through his own copy of a0, which is Alice's activity. Her
        // object is fetched again afterwards to take in the new list.
        auto commented = BackendQuery("TQActivity", bobClient).getObjectWithId(activities[0]->objectId()).value;
        ASSERT_TRUE(commented);
        commented->addObject(comment, "comments");
        ASSERT_TRUE(commented->save().ok());
        ASSERT_TRUE(activities[0]->fetch().ok());
        // The list holds a0 and a4 in this order, and the include test reads them back by
        // position.
        alice->set("activityArray", fnd::Array{activities[0], activities[4]});
        ASSERT_TRUE(alice->save().ok());
    }

    // Returns a new query on each call, so constraints set in one test step do not leak into the
    // next.
    BackendQuery query() { return BackendQuery("TQActivity", client); }

    // Keeps the order of the answer, which the ordered cases compare directly.
    static std::vector<std::string> contents(const backend::ObjectList& list) {
        std::vector<std::string> out;
        for (const auto& o : list) out.push_back(o->getString("activityContent"));
        return out;
    }

    std::shared_ptr<backend::Client> client, bobClient;
    std::shared_ptr<backend::BackendUser> alice, bob;
    BackendObjectPtr channel, comment;
    std::vector<BackendObjectPtr> activities;
};

TEST_F(QueryTest, EachConstraintKindSelectsTheStoredRecords) {
    // With ordered false the names are compared as a set. It is true where the case sets an order
    // itself, and then the sequence counts too.
    struct Case {
        const char* name;
        std::function<void(BackendQuery&)> build;
        std::vector<std::string> expected;
        bool ordered;
    };
    std::vector<Case> cases = {
        {"equal scalar", [](BackendQuery& q) { q.whereKeyEqualTo("isDel", 0); }, {"a0", "a1", "a3", "a4"}, false},
        {"equal pointer", [&](BackendQuery& q) { q.whereKeyEqualTo("creator", alice); }, {"a0", "a2", "a4"}, false},
        {"equal channel pointer", [&](BackendQuery& q) { q.whereKeyEqualTo("channel", channel); }, {"a0", "a3"}, false},
        {"not equal", [](BackendQuery& q) { q.whereKeyNotEqualTo("creatorLocation", "北京"); }, {"a1", "a3"}, false},
        {"contained in", [](BackendQuery& q) { q.whereKeyContainedIn("creatorLocation", {"上海", "广州"}); }, {"a1", "a3"}, false},
        {"contained in ids",
         [&](BackendQuery& q) { q.whereKeyContainedIn("objectId", {activities[0]->objectId(), activities[3]->objectId()}); },
         {"a0", "a3"}, false},
        {"contains all strings", [](BackendQuery& q) { q.whereKeyContainsAllObjectsInArray("tags", {"x", "y"}); }, {"a0", "a3"}, false},
        {"contains all pointers", [&](BackendQuery& q) { q.whereKeyContainsAllObjectsInArray("likes", {alice, bob}); }, {"a1"}, false},
        {"greater than", [](BackendQuery& q) { q.whereKeyGreaterThan("rank", 5); }, {"a2", "a4"}, false},
        {"greater or equal", [](BackendQuery& q) { q.whereKeyGreaterThanOrEqualTo("rank", 5); }, {"a0", "a2", "a4"}, false},
        {"less than", [](BackendQuery& q) { q.whereKeyLessThan("rank", 5); }, {"a1", "a3"}, false},
        {"less or equal", [](BackendQuery& q) { q.whereKeyLessThanOrEqualTo("rank", 3); }, {"a1", "a3"}, false},
        {"date after", [&](BackendQuery& q) { q.whereKeyGreaterThan("createdAt", *activities[2]->createdAt()); }, {"a3", "a4"}, false},
        {"exists", [](BackendQuery& q) { q.whereKeyExists("note"); }, {"a3"}, false},
        {"does not exist", [](BackendQuery& q) { q.whereKeyDoesNotExist("channel"); }, {"a1", "a2", "a4"}, false},
        {"regex", [](BackendQuery& q) { q.whereKeyMatchesRegex("creatorLocation", "^北"); }, {"a0", "a2", "a4"}, false},
        {"two order keys",
         [](BackendQuery& q) {
             // The values are 9 for a2, 7 for a4 and 5 for a0. Then a1 and a3 tie at 3, and the
             // earlier createdAt puts a1 first.
             q.orderByDescending("rank");
             q.addAscendingOrder("createdAt");
         },
         {"a2", "a4", "a0", "a1", "a3"}, true},
        {"skip and limit",
         [](BackendQuery& q) {
             // Newest first gives a4, a3, a2, a1, a0. Skipping one and taking two leaves a3 and
             // a2, so the skip is applied before the limit.
             q.orderByDescending("createdAt");
             q.setSkip(1);
             q.setLimit(2);
         },
         {"a3", "a2"}, true},
        {"feed conditions",
         [](BackendQuery& q) {
             // Conditions on different keys must all hold: isDel drops a2, gender 1 leaves a1 and
             // a4, and the city leaves a4.
             q.whereKeyEqualTo("isDel", 0);
             q.whereKeyEqualTo("creatorGender", 1);
             q.whereKeyEqualTo("isSpecial", 0);
             q.whereKeyEqualTo("creatorLocation", "北京");
             q.orderByDescending("createdAt");
         },
         {"a4"}, true},
        {"range on one key",
         [](BackendQuery& q) {
             // The second bound joins the first on the same key and does not replace it. Of the
             // values 5, 3, 9, 3 and 7, those strictly between 3 and 9 are 5 and 7, so a0 and a4
             // remain.
             q.whereKeyGreaterThan("rank", 3);
             q.whereKeyLessThan("rank", 9);
         },
         {"a0", "a4"}, false},
    };
    // Each case is found, counted, found again and counted again: a count and a find of the same
    // conditions each keep their own statement.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            auto q = query();
            c.build(q);
            auto found = q.findObjects();
            // The text after << is evaluated on failure only, so reading through found.error is
            // sound here: a find that is not ok carries an error.
            ASSERT_TRUE(found.ok()) << c.name << ": " << found.error->description;
            auto counted = q.countObjects();
            ASSERT_TRUE(counted.ok()) << c.name;
            // A count leaves skip and limit aside.
            if (std::string(c.name) != "skip and limit") {
                // That one case would count all five activities while its list has two, which is
                // why it is passed over.
                EXPECT_EQ(counted.value, int64_t(c.expected.size())) << c.name;
            }
            auto got = contents(found.value);
            auto expected = c.expected;
            // Without an order key the service may answer in any order, so both sides are sorted
            // before they are compared.
            if (!c.ordered) {
                std::sort(got.begin(), got.end());
                std::sort(expected.begin(), expected.end());
            }
            EXPECT_EQ(got, expected) << c.name;
        }
    }
}

TEST_F(QueryTest, CountsMatches) {
    auto q = query();
    q.whereKeyEqualTo("isDel", 0);
    auto n = q.countObjects();
    ASSERT_TRUE(n.ok());
    // Five activities less a2, the deleted one.
    EXPECT_EQ(n.value, 4);
}

TEST_F(QueryTest, IncludedPointersComeBackLoaded) {
    auto q = query();
    q.whereKeyEqualTo("objectId", activities[0]->objectId());
    q.includeKey("creator");
    q.includeKey("comments");
    // A dotted path goes on from the included records: through the comments list to the author of
    // each comment. Without it the comment would be loaded but its author would stay a bare
    // pointer.
    q.includeKey("comments.commentCreator");
    q.includeKey("channel");
    auto first = q.getFirstObject();
    ASSERT_TRUE(first.ok());
    auto creator = first.value->getPointer("creator");
    ASSERT_TRUE(creator);
    EXPECT_TRUE(creator->isDataAvailable());
    EXPECT_EQ(creator->getString("nickname"), "alice");
    // An included user comes back as a BackendUser and not as a plain object, so callers can use
    // it as one.
    EXPECT_TRUE(std::dynamic_pointer_cast<backend::BackendUser>(creator));
    auto comments = first.value->getArray("comments");
    ASSERT_EQ(comments.size(), 1u);
    auto c = comments[0].as<BackendObject>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->getString("commentContent"), "沙发");
    EXPECT_EQ(c->getPointer("commentCreator")->getString("nickname"), "bob");
    EXPECT_EQ(first.value->getPointer("channel")->getString("channelName"), "频道");
    // A pointer that is not included stays a pointer.
    auto plain = query().getObjectWithId(activities[0]->objectId());
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(plain.value->getPointer("creator")->isDataAvailable());
    // Even without its data the pointer still tells which record it stands for, so it can be
    // compared.
    EXPECT_TRUE(plain.value->getPointer("creator")->isSameRecord(alice));
}

// The same dotted path, this time starting from a user query and a list of activities. The order
// of the stored list is kept: a0, then a4.
TEST_F(QueryTest, IncludesAnArrayOfPointersAndTheirPointers) {
    auto q = BackendQuery::userQuery(client);
    q.whereKeyEqualTo("objectId", alice->objectId());
    q.includeKey("activityArray");
    q.includeKey("activityArray.creator");
    auto user = q.getFirstObject();
    ASSERT_TRUE(user.ok());
    auto list = user.value->getArray("activityArray");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].as<BackendObject>()->getString("activityContent"), "a0");
    EXPECT_EQ(list[1].as<BackendObject>()->getPointer("creator")->getString("nickname"), "alice");
}

TEST_F(QueryTest, IncludedFileCarriesItsUrlAndIsServed) {
    auto file = backend::BackendFile::fileWithName("photo.jpg", fnd::Data{1, 2, 3, 4}, client);
    activities[1]->set("activityPhoto", file);
    ASSERT_TRUE(activities[1]->save().ok());  // the new file is uploaded first
    EXPECT_FALSE(file->url().empty());
    auto q = query();
    q.whereKeyEqualTo("objectId", activities[1]->objectId());
    q.includeKey("activityPhoto");
    auto found = q.getFirstObject();
    ASSERT_TRUE(found.ok());
    auto photo = found.value->getFile("activityPhoto");
    ASSERT_TRUE(photo);
    // The URL read back through the query equals the one the local file object received when it
    // was uploaded.
    EXPECT_EQ(photo->url(), file->url());
    EXPECT_TRUE(photo->url().starts_with("https://backend.local/files/"));
    // Fetched first as a plain GET, apart from the file object, and then through getData, so both
    // ways to the bytes are checked against the four that were uploaded.
    auto [response, error] = fnd::UrlSession::shared()->sendBlocking(fnd::UrlRequest{"GET", photo->url(), {}, {}, 5});
    ASSERT_FALSE(error);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, (fnd::Data{1, 2, 3, 4}));
    auto data = photo->getData();
    ASSERT_TRUE(data.ok());
    EXPECT_EQ(data.value, (fnd::Data{1, 2, 3, 4}));
}

// No match is an error for getFirstObject, not an empty success: the value is null and the error
// says why. Callers have to look at the error before using the value.
TEST_F(QueryTest, FirstObjectWithoutMatchFailsWithNoResult) {
    auto q = query();
    q.whereKeyEqualTo("activityContent", "nothing");
    auto first = q.getFirstObject();
    EXPECT_FALSE(first.value);
    ASSERT_TRUE(first.error);
    EXPECT_EQ(first.error->code, backend::errc::kObjectNotFound);
    EXPECT_EQ(first.error->domain, backend::kBackendErrorDomain);

    bool called = false;
    // The background form reports the same failure, compared here with the bare number. The
    // callback writes to a local by reference, so the test must not end before waitFor has seen it
    // run.
    q.getFirstObjectInBackground([&](BackendObjectPtr o, fnd::MaybeError e) {
        called = true;
        EXPECT_FALSE(o);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 101);
    });
    waitFor([&] { return called; });
}

TEST_F(QueryTest, NetworkElseCacheAnswersFromTheLastGoodAnswer) {
    auto q = query();
    q.whereKeyEqualTo("isDel", 0);
    q.setCachePolicy(BackendQuery::CachePolicy::NetworkElseCache);
    // This find, made while the service can be reached, puts the answer into the cache. Without it
    // there would be nothing to fall back on.
    ASSERT_EQ(q.findObjects().value.size(), 4u);
    service()->faults().setUnreachable(true);
    backend::ObjectList cached;
    fnd::MaybeError error;
    bool done = false;
    // The cached answer arrives as a success: four records and no error, so the callback is not
    // told by an error that the network failed.
    q.findObjectsInBackground([&](backend::ObjectList list, fnd::MaybeError e) {
        cached = list;
        error = e;
        done = true;
    });
    waitFor([&] { return done; });
    EXPECT_FALSE(error);
    EXPECT_EQ(cached.size(), 4u);
    // The same query without the policy, or another query, fails with the URL-loading error.
    auto plain = query();
    plain.whereKeyEqualTo("isDel", 0);
    auto failed = plain.findObjects();
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->domain, fnd::kUrlErrorDomain);
    auto other = query();
    // This one has the policy but was never answered before. With no stored answer to return, the
    // network error comes through.
    other.whereKeyEqualTo("isDel", 1);
    other.setCachePolicy(BackendQuery::CachePolicy::NetworkElseCache);
    EXPECT_EQ(other.findObjects().error->domain, fnd::kUrlErrorDomain);
}

// A subclass names its record class in parseClassName and can be made without arguments. The same
// name goes to the base, so a new object belongs to the class its queries ask for.
class TypedActivity : public BackendObject {
public:
    static std::string parseClassName() { return "TQActivity"; }
    TypedActivity() : BackendObject(parseClassName()) {}
    std::string content() const { return getString("activityContent"); }
};

// Records are first read before the class is registered and come back as plain objects. After
// registration the same records decode as the subclass, so registering late works for answers that
// come after it.
TEST_F(QueryTest, RecordsComeBackAsTheSubclassRegisteredLate) {
    auto before = query().findObjects();
    ASSERT_FALSE(before.value.empty());
    EXPECT_FALSE(std::dynamic_pointer_cast<TypedActivity>(before.value[0]));
    backend::registerSubclass<TypedActivity>();
    auto q = BackendQuery::forSubclass<TypedActivity>(client);
    q.whereKeyEqualTo("isDel", 0);
    q.includeKey("comments");
    auto typed = backend::castAll<TypedActivity>(q.findObjects().value);
    // Four, as a2 is deleted and left out by the condition.
    EXPECT_EQ(typed.size(), 4u);
    // Pointers to the class decode as the subclass too.
    auto c = BackendQuery("TQComment", client).getFirstObject();
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(c.value->getPointerAs<TypedActivity>("activity"));
}

// Names of keys and classes are refused with a code of their own when they hold more than a name,
// while values may hold any text. Keep the two apart when changing how queries are built.
TEST_F(QueryTest, UnsafeNamesAndPatternsAreRefused) {
    auto bad = query();
    bad.whereKeyEqualTo("isDel') OR 1=1 --", 0);
    auto r = bad.findObjects();
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code, backend::errc::kInvalidKeyName);
    auto badClass = BackendQuery("TQActivity\" WHERE 1", client).findObjects();
    ASSERT_TRUE(badClass.error);
    EXPECT_EQ(badClass.error->code, backend::errc::kInvalidClassName);
    // A value that looks like SQL is only a value.
    auto quoted = query();
    // The find succeeds with an empty list. Had the quote ended the value, '1'='1' would have held
    // for all the records and the list would not be empty.
    quoted.whereKeyEqualTo("creatorLocation", "北京' OR '1'='1");
    auto none = quoted.findObjects();
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value.empty());
    // Patterns with backtracking blow-ups in other engines run in linear time; a malformed one fails.
    auto heavy = query();
    // Nested repeats like this one are the usual cause of exponential matching; here the query
    // just has to succeed.
    heavy.whereKeyMatchesRegex("creatorLocation", "(a+)+$");
    EXPECT_TRUE(heavy.findObjects().ok());
    auto malformed = query();
    // The open bracket is never closed. The pattern must come back as an error, not as a query
    // that matches nothing.
    malformed.whereKeyMatchesRegex("creatorLocation", "(");
    EXPECT_TRUE(malformed.findObjects().error);
}

}  // namespace
}  // namespace backendtest

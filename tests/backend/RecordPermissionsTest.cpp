// Who may change what of the app's shared records: the creator of a post, comment or channel
// changes it freely but for its lists of likes and comments; another signed-in user only likes,
// comments and posts into it; nobody without a session changes anything. Each refused write
// leaves the database as it was; after each accepted one the counters are what they count.
#include <functional>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/FieldSchema.h"
#include "servercode/AppServerCode.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/WireJson.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/ServedFixture.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

// Builds a list operation in the form the requests carry it: the operation's name and the objects
// it adds or removes.
Json op(const char* name, Json objects) { return Json{{"__op", name}, {"objects", std::move(objects)}}; }
// Takes the amount as JSON so that a case can send a fraction such as 1.5 as well as a whole
// number.
Json increment(Json amount) { return Json{{"__op", "Increment"}, {"amount", std::move(amount)}}; }

// Creator is always Alice and Other is always Bob, each signed in; Nobody is a device that never
// signed up.
enum class Actor { Creator, Other, Nobody };
const char* actorName(Actor a) { return a == Actor::Creator ? "creator" : a == Actor::Other ? "other" : "nobody"; }

// The stored records a case works on: Alice's activity, channel and comment, and comments of
// each user on the activity (and one of Bob's on Alice's second activity).
struct World {
    // Ids only, filled in by SetUp. The case table is built before any of them exists, so its
    // functions receive a World when the test runs.
    std::string alice, bob;
    std::string activity, otherActivity, channel, aliceComment, bobComment, bobCommentElsewhere, aliceEffects;
    // The acting user's own id and own comment on the activity.
    std::string me, myComment;
};

// The three New targets stand for records that do not exist yet: idOf gives no id for them, and
// the save then creates one.
enum class Target { Activity, Channel, Comment, NewActivity, NewComment, NewChannel, AliceUser, AliceEffects };

// One write and the answer it must get. The world the write meets is built anew by SetUp, so no
// case depends on another's outcome.
struct Case {
    std::string name;
    Target target;
    Actor actor;
    std::function<Json(const World&)> changes;  // null: a delete
    int64_t code;                               // 0: allowed
};

const char* classOf(Target t) {
    switch (t) {
        case Target::Activity:
        case Target::NewActivity: return "TQActivity";
        case Target::Channel:
        case Target::NewChannel: return "TQChannel";
        case Target::Comment:
        case Target::NewComment: return "TQComment";
        case Target::AliceUser: return "_User";
        case Target::AliceEffects: return "TQSkillProperty";
    }
    // Reached only by a value outside the enumerators, as the switch covers each of them.
    return "";
}

// The records are all Alice's, which is what makes her the creator and Bob the other in each case.
std::string idOf(Target t, const World& w) {
    switch (t) {
        case Target::Activity: return w.activity;
        case Target::Channel: return w.channel;
        case Target::Comment: return w.aliceComment;
        case Target::AliceUser: return w.alice;
        case Target::AliceEffects: return w.aliceEffects;
        // The New targets end here, and requestFor leaves the objectId out when the id is empty.
        default: return {};
    }
}

Json set(const char* key, Json value) { return Json{{key, std::move(value)}}; }
// Wraps changes that need no ids. The JSON is captured by value because the function is called
// long after the table was built.
auto constant(Json changes) {
    return [changes](const World&) { return changes; };
}

// Fields the app writes when it makes each record (the access layer's create paths).
const std::vector<const char*> kActivityFields = {
    "activityContent", "isDel",      "imageType",      "isSpecial",        "creatorCardNo", "creatorCardNumber",
    "creatorTitle",    "creatorGender", "creatorLocation", "creatorNickname", "creatorAvatarTag", "activityPhoto",
    "channel",         "likes",      "comments",       "likeNum",          "hotNum",        "commentNum"};
const std::vector<const char*> kChannelFields = {"channelName",   "isSpecial",         "channelContentSum",
                                                 "creatorNickname", "creatorCardNo",   "creatorCardNumber",
                                                 "channelThemeNo", "channelCustomImage"};
// commentCreator is not in the list; rows of their own below try to take a comment over and to
// write one in Alice's name.
const std::vector<const char*> kCommentFields = {
    "commentContent",   "commentCreatorName", "activity",          "toUser",     "toUserName",
    "commentCardNo",    "commentCardNumber",  "commentAvatarUrl",  "commentTitle", "commentLocation",
    "commentGender",    "isDel",              "isSpecial"};

// Puts together two kinds of rows: three generated for each of the 39 listed fields, 117 in all,
// and the ones written out by hand for particular operations. A field added to one of the lists
// above gets its three rows by itself.
std::vector<Case> cases() {
    const int64_t ok = 0, refused = errc::kOperationForbidden, noSession = errc::kSessionMissing;
    std::vector<Case> out;
    // Every field the app writes: set by the creator (but for a post's lists, which change as
    // every user changes them; the counters are counted again), refused to another user and to
    // nobody.
    const auto schema = servercode::appSchema();
    // Sends the plain number 7 whatever the field is for. The expected code then depends on the
    // field: a list or a reference refuses it even from the creator, any other field takes it.
    auto everyField = [&](Target target, const std::vector<const char*>& fields) {
        for (const char* field : fields) {
            std::string what = std::string(classOf(target)) + " set " + field;
            // Holds for posts only, since a post's lists are the ones that other users also
            // change.
            const bool list = target == Target::Activity && (std::string(field) == "likes" || std::string(field) == "comments");
            // A reference (a pointer, a file) holds that kind only.
            const bool reference = schema->fieldOf(classOf(target), field).kind != backend::fieldschema::Kind::any;
            // An accepted 7 need not stay. For likeNum the save passes, yet expectCounted then
            // wants 0, because nobody has liked the post; for channelContentSum it wants 2, the
            // posts made in the channel.
            out.push_back({what + " by creator", target, Actor::Creator, constant(set(field, 7)), list || reference ? refused : ok});
            out.push_back({what + " by other", target, Actor::Other, constant(set(field, 7)), refused});
            // A value's form is judged before who sends it.
            out.push_back({what + " by nobody", target, Actor::Nobody, constant(set(field, 7)), reference ? refused : noSession});
        }
    };
    everyField(Target::Activity, kActivityFields);
    everyField(Target::Channel, kChannelFields);
    everyField(Target::Comment, kCommentFields);

    // Uses the acting user's id, so the same function is Bob's like in one row and Alice's like of
    // her own post in another.
    auto meLiked = [](const World& w) { return op("AddUnique", Json::array({pointer("_User", w.me)})); };
    // A nullptr in place of the changes makes the row a delete. In the rows on Alice's user and
    // effects records, Creator simply means Alice herself. For an accepted row the test also
    // checks the counters, so "ok" beside a counter step says that the request passes, not that
    // the step is kept.
    std::vector<Case> rows = {
        // What likes, comments and posts need, through the operations the app sends.
        {"like as the app sends it", Target::Activity, Actor::Other,
         [&](const World& w) { return Json{{"likes", meLiked(w)}, {"likeNum", increment(1)}, {"hotNum", increment(1)}}; }, ok},
        {"unlike as the app sends it", Target::Activity, Actor::Other,
         [](const World& w) {
             // Bob has not liked the post at this point, so this removes a like that is not there
             // and steps both counters down from 0. The save must still pass and leave the
             // counters at the list's length, not at -1.
             return Json{{"likes", op("Remove", Json::array({pointer("_User", w.me)}))}, {"likeNum", increment(-1)},
                         {"hotNum", increment(-1)}};
         },
         ok},
        {"like then unlike in one save", Target::Activity, Actor::Other,
         [](const World&) { return Json{{"likeNum", Json{{"__op", "Batch"}, {"ops", {increment(1), increment(-1)}}}}}; }, ok},
        {"comment as the app sends it", Target::Activity, Actor::Other,
         [](const World& w) {
             // The comment record exists already, made by SetUp; this is the separate save that
             // enters it in the post's list and steps the two counters.
             return Json{{"commentNum", increment(1)}, {"hotNum", increment(1)},
                         {"comments", op("Add", Json::array({pointer("TQComment", w.myComment)}))}};
         },
         ok},
        {"add own comment uniquely", Target::Activity, Actor::Other,
         [](const World& w) { return set("comments", op("AddUnique", Json::array({pointer("TQComment", w.myComment)}))); }, ok},
        {"remove own comment", Target::Activity, Actor::Other,
         [](const World& w) { return set("comments", op("Remove", Json::array({pointer("TQComment", w.myComment)}))); }, ok},
        {"post into the channel", Target::Channel, Actor::Other, constant(set("channelContentSum", increment(1))), ok},
        {"creator likes own post", Target::Activity, Actor::Creator, [&](const World& w) { return set("likes", meLiked(w)); }, ok},
        {"creator adds Bob's like", Target::Activity, Actor::Creator,
         [](const World& w) { return set("likes", op("AddUnique", Json::array({pointer("_User", w.bob)}))); }, refused},
        {"creator adds Bob's comment", Target::Activity, Actor::Creator,
         [](const World& w) { return set("comments", op("Add", Json::array({pointer("TQComment", w.bobComment)}))); }, refused},
        {"creator empties the likes", Target::Activity, Actor::Creator, constant(set("likes", Json::array())), refused},
        {"creator soft-deletes", Target::Activity, Actor::Creator, constant(set("isDel", 1)), ok},
        // An attacker's writes on Alice's records.
        {"rewrite the content", Target::Activity, Actor::Other, constant(set("activityContent", "bob was here")), refused},
        {"take the post over", Target::Activity, Actor::Other, [](const World& w) { return set("creator", pointer("_User", w.me)); }, refused},
        {"delete the content field", Target::Activity, Actor::Other, constant(set("activityContent", Json{{"__op", "Delete"}})), refused},
        {"set likeNum", Target::Activity, Actor::Other, constant(set("likeNum", 1000)), refused},
        // Steps of any size are taken and counted again: they leave the counters as they were.
        {"likeNum up by 5", Target::Activity, Actor::Other, constant(set("likeNum", increment(5))), ok},
        {"likeNum up by 1.5", Target::Activity, Actor::Other, constant(set("likeNum", increment(1.5))), refused},
        {"hotNum up twice in a batch", Target::Activity, Actor::Other,
         constant(set("hotNum", Json{{"__op", "Batch"}, {"ops", {increment(1), increment(1)}}})), ok},
        {"commentNum down by 100", Target::Activity, Actor::Other, constant(set("commentNum", increment(-100))), ok},
        {"add Alice's like", Target::Activity, Actor::Other,
         [](const World& w) { return set("likes", op("AddUnique", Json::array({pointer("_User", w.alice)}))); }, refused},
        {"remove Alice's like", Target::Activity, Actor::Other,
         [](const World& w) { return set("likes", op("Remove", Json::array({pointer("_User", w.alice)}))); }, refused},
        {"plain add to likes", Target::Activity, Actor::Other,
         [](const World& w) { return set("likes", op("Add", Json::array({pointer("_User", w.me)}))); }, refused},
        {"like for two users", Target::Activity, Actor::Other,
         [](const World& w) {
             // Bob's own like would be allowed by itself. Joined with Alice's, the whole operation
             // is refused, and the snapshot shows that his half was not stored either.
             return set("likes", op("AddUnique", Json::array({pointer("_User", w.me), pointer("_User", w.alice)})));
         },
         refused},
        {"add Alice's comment", Target::Activity, Actor::Other,
         [](const World& w) { return set("comments", op("Add", Json::array({pointer("TQComment", w.aliceComment)}))); }, refused},
        {"remove Alice's comment", Target::Activity, Actor::Other,
         [](const World& w) { return set("comments", op("Remove", Json::array({pointer("TQComment", w.aliceComment)}))); }, refused},
        {"add own comment of another post", Target::Activity, Actor::Other,
         [](const World& w) {
             // The comment is Bob's own but points at Alice's second activity: being its author is
             // not enough, it must also belong to the post whose list it enters.
             return set("comments", op("Add", Json::array({pointer("TQComment", w.bobCommentElsewhere)})));
         },
         refused},
        {"add a missing comment", Target::Activity, Actor::Other,
         constant(set("comments", op("Add", Json::array({pointer("TQComment", "nothere")})))), refused},
        {"empty the comments", Target::Activity, Actor::Other, constant(set("comments", Json::array())), refused},
        {"rename the channel", Target::Channel, Actor::Other, constant(set("channelName", "bob's")), refused},
        {"channel sum up by 100", Target::Channel, Actor::Other, constant(set("channelContentSum", increment(100))), ok},
        {"like a channel", Target::Channel, Actor::Other, [&](const World& w) { return set("likes", meLiked(w)); }, refused},
        {"rewrite the comment", Target::Comment, Actor::Other, constant(set("commentContent", "bob was here")), refused},
        {"take the comment over", Target::Comment, Actor::Other,
         [](const World& w) { return set("commentCreator", pointer("_User", w.me)); }, refused},
        {"creator hands the post to Bob", Target::Activity, Actor::Creator,
         [](const World& w) { return set("creator", pointer("_User", w.bob)); }, refused},
        {"creator drops the creator field", Target::Activity, Actor::Creator, constant(set("creator", Json{{"__op", "Delete"}})),
         refused},
        {"like without a session", Target::Activity, Actor::Nobody, constant(set("likeNum", increment(1))), noSession},
        // Records made in another user's name.
        {"post as Alice", Target::NewActivity, Actor::Other,
         [](const World& w) { return Json{{"creator", pointer("_User", w.alice)}, {"activityContent", "fake"}}; }, refused},
        {"comment as Alice", Target::NewComment, Actor::Other,
         [](const World& w) { return Json{{"commentCreator", pointer("_User", w.alice)}, {"commentContent", "fake"}}; }, refused},
        {"channel as Alice", Target::NewChannel, Actor::Other,
         [](const World& w) { return Json{{"creator", pointer("_User", w.alice)}, {"channelName", "fake"}}; }, refused},
        {"post as oneself", Target::NewActivity, Actor::Other,
         [](const World& w) { return Json{{"creator", pointer("_User", w.me)}, {"activityContent", "mine"}}; }, ok},
        {"post without a session", Target::NewActivity, Actor::Nobody, constant(set("activityContent", "x")), noSession},
        // Other classes the app writes.
        {"rename Alice", Target::AliceUser, Actor::Other, constant(set("nickname", "bob was here")), refused},
        {"Alice renames herself", Target::AliceUser, Actor::Creator, constant(set("nickname", "alice2")), ok},
        {"cast a skill on Alice", Target::AliceEffects, Actor::Other, constant(set("userTitle", "土豪")), ok},
        // Deletes: the app deletes none of these; only the creator may.
        {"delete the post", Target::Activity, Actor::Other, nullptr, refused},
        {"delete the channel", Target::Channel, Actor::Other, nullptr, refused},
        {"delete the comment", Target::Comment, Actor::Other, nullptr, refused},
        {"delete the post without a session", Target::Activity, Actor::Nobody, nullptr, noSession},
        {"creator deletes the post", Target::Activity, Actor::Creator, nullptr, ok},
        {"creator deletes the channel", Target::Channel, Actor::Creator, nullptr, ok},
        {"creator deletes the comment", Target::Comment, Actor::Creator, nullptr, ok},
        {"delete Alice", Target::AliceUser, Actor::Other, nullptr, refused},
        {"delete Alice's effects", Target::AliceEffects, Actor::Other, nullptr, refused},
        {"Alice deletes her effects", Target::AliceEffects, Actor::Creator, nullptr, refused},
    };
    // The generated rows come first, so changing the field lists shifts the index in the names of
    // the rows written by hand.
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

class RecordPermissionsTest : public BackendTest, public ::testing::WithParamInterface<Case> {
protected:
    // Builds the world in the order in which the records refer to each other: users, then the
    // channel, then the posts in it, then the comments on the posts. Each record is saved from its
    // maker's own device, since a record in another user's name would be refused.
    void SetUp() override {
        alice = device("alice-phone");
        bob = device("bob-phone");
        nobody = device("no-session-phone");
        w.alice = signUp(alice, "alice")->objectId();
        w.bob = signUp(bob, "bob")->objectId();
        w.aliceEffects = made(alice, "TQSkillProperty", Json::object());
        // Ties the effects record to Alice from her own session. The rows on AliceEffects work on
        // this record, which Bob may write to but neither of them may delete.
        ASSERT_TRUE(alice->send(alice->makeRequest("records.save", {{"className", "_User"}, {"objectId", w.alice},
                                                                    {"changes", set("skillProperty", pointer("TQSkillProperty", w.aliceEffects))}}))
                        .ok());
        // The sum is sent as 0 before there are any posts. The two posts below never touch it
        // themselves, so a later match with the number of posts shows that the service counted.
        w.channel = made(alice, "TQChannel", {{"channelName", "alice's"}, {"creator", pointer("_User", w.alice)}, {"channelContentSum", 0}});
        // Both posts start with empty lists and zero counters, so the lists and the numbers agree
        // from the outset.
        auto activity = [&] {
            return made(alice, "TQActivity",
                        {{"creator", pointer("_User", w.alice)}, {"activityContent", "hello"}, {"isDel", 0}, {"likes", Json::array()},
                         {"comments", Json::array()}, {"likeNum", 0}, {"hotNum", 0}, {"commentNum", 0},
                         {"channel", pointer("TQChannel", w.channel)}});
        };
        w.activity = activity();
        // A second post in the same channel. It gives Bob a comment that belongs elsewhere, and
        // makes the channel's expected sum 2.
        w.otherActivity = activity();
        // The user's id has to be that of the device's own user, or the save is refused.
        auto comment = [&](const std::shared_ptr<backend::Client>& by, const std::string& userId, const std::string& on) {
            return made(by, "TQComment", {{"commentCreator", pointer("_User", userId)}, {"activity", pointer("TQActivity", on)},
                                          {"commentContent", "nice"}, {"isDel", 0}});
        };
        w.aliceComment = comment(alice, w.alice, w.activity);
        // A comment record pointing at the post is not the same as an entry in the post's comments
        // list; the cases that add or remove one work on that list.
        w.bobComment = comment(bob, w.bob, w.activity);
        w.bobCommentElsewhere = comment(bob, w.bob, w.otherActivity);
        // The device without a session has made its installation: its requests bind nothing more.
        nobody->send(nobody->makeRequest("records.count", {{"className", "TQConfig_Card"}}));
    }

    std::string made(const std::shared_ptr<backend::Client>& by, const std::string& className, Json changes) {
        auto answer = by->send(by->makeRequest("records.save", {{"className", className}, {"changes", std::move(changes)}}));
        // A fatal assertion can only stand in a function that returns nothing, so a failed save is
        // reported here and the set-up goes on.
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body["record"].value("objectId", "");
    }

    std::shared_ptr<backend::Client> clientOf(Actor a) { return a == Actor::Creator ? alice : a == Actor::Other ? bob : nobody; }

    // The case's request, from the acting device.
    backend::Request requestFor(const Case& c, const std::shared_ptr<backend::Client>& client) {
        // Works on a copy, so the acting user's values never reach the fixture's own world.
        World acting = w;
        // Without a session there is no user, so the id stays empty.
        acting.me = c.actor == Actor::Creator ? w.alice : c.actor == Actor::Other ? w.bob : "";
        // Nobody is given Bob's comment too, which matters to no row: those for Nobody do not use
        // it.
        acting.myComment = c.actor == Actor::Creator ? w.aliceComment : w.bobComment;
        const std::string className = classOf(c.target), id = idOf(c.target, w);
        // An empty function is how the table marks a delete, and that request takes a list of
        // objects instead of changes.
        if (!c.changes)
            return client->makeRequest("records.delete", {{"objects", Json::array({{{"className", className}, {"objectId", id}}})}});
        Json body{{"className", className}, {"changes", c.changes(acting)}};
        // Whether the key is present decides between the two uses of a save: with an id it changes
        // that record, without one it makes a new one.
        if (!id.empty()) body["objectId"] = id;
        return client->makeRequest("records.save", std::move(body));
    }

    // Sends the request and then follows one of two paths: an accepted write must leave the
    // counters right, a refused one must leave the whole database equal to the snapshot.
    void check(const Case& c, const std::shared_ptr<backend::Client>& client) {
        // Has to come after SetUp's last request, because that one still writes for the device
        // without a session.
        auto before = databaseSnapshot(*service());
        auto answer = client->send(requestFor(c, client));
        EXPECT_EQ(answer.code, c.code) << actorName(c.actor) << ": " << answer.message;
        if (c.code == 0) {
            expectCounted();
            return;
        }
        // A refusal must also say something in words, not only carry its code.
        EXPECT_FALSE(answer.message.empty());
        EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused write changed the database";
    }

    // Whatever was taken, the post's counters are its lists' lengths and the channel's its posts.
    void expectCounted() {
        // Reads as the operator, so the check does not depend on what the acting user may see.
        auto read = [&](const char* className, const std::string& id) {
            return service()->handleAsOperator("records.fetch", {{"className", className}, {"objectId", id}}).body["record"];
        };
        const Json post = read("TQActivity", w.activity);
        // Null after the case in which the creator deletes the post; there are no counters left to
        // compare then.
        if (!post.is_null()) {
            // The lengths come from the same fetched record as the counters, so both sides
            // describe one moment.
            const size_t likes = post.value("likes", Json::array()).size(), comments = post.value("comments", Json::array()).size();
            EXPECT_EQ(post["likeNum"], likes);
            EXPECT_EQ(post["commentNum"], comments);
            // Likes and comments weigh the same: two likes and one comment would make 3.
            EXPECT_EQ(post["hotNum"], likes + comments);
        }
        const Json channel = read("TQChannel", w.channel);
        // Counts the posts pointing at the channel without looking at isDel, so a soft-deleted
        // post still counts and the sum stays 2. After a real delete of the post it must be 1.
        auto posts = service()->handleAsOperator(
            "records.count", {{"className", "TQActivity"}, {"where", {{"channel", pointer("TQChannel", w.channel)}}}});
        // Null once the creator has deleted the channel.
        if (!channel.is_null()) {
            EXPECT_EQ(channel["channelContentSum"], posts.body["count"]);
        }
    }

    std::shared_ptr<backend::Client> alice, bob, nobody;
    World w;
};

// The device is chosen by the actor alone; who that is inside the request is settled in
// requestFor.
TEST_P(RecordPermissionsTest, Rule) { check(GetParam(), clientOf(GetParam().actor)); }

INSTANTIATE_TEST_SUITE_P(Table, RecordPermissionsTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return testenv::caseName(info.index, info.param.name); });

// The same rules hold for a device that reaches the served backend over the network.
class ServedPermissionsTest : public ServedTest {};

// Tries one write of each kind over the network, a rewrite, a delete and a counter step, in place
// of the whole table.
TEST_F(ServedPermissionsTest, AnotherUsersRewriteAndDeleteAreRefusedOverHttp) {
    auto alice = remote("alice-remote");
    auto bob = remote("bob-remote");
    const std::string aliceId = signUp(alice, "alice")->objectId();
    // Bob's id is not needed, but his session is: without one the answer would be about the
    // missing session and not about the record.
    signUp(bob, "bob");
    auto made = alice->send(alice->makeRequest(
        "records.save", {{"className", "TQActivity"}, {"changes", {{"creator", pointer("_User", aliceId)}, {"activityContent", "hello"}}}}));
    ASSERT_TRUE(made.ok()) << made.message;
    const std::string id = made.body["record"]["objectId"];
    // One snapshot serves both refusals, so it is compared only after the second.
    auto before = databaseSnapshot(*service());
    auto rewrite = bob->send(bob->makeRequest(
        "records.save", {{"className", "TQActivity"}, {"objectId", id}, {"changes", set("activityContent", "bob was here")}}));
    EXPECT_EQ(rewrite.code, errc::kOperationForbidden);
    auto removal = bob->send(
        bob->makeRequest("records.delete", {{"objects", Json::array({{{"className", "TQActivity"}, {"objectId", id}}})}}));
    EXPECT_EQ(removal.code, errc::kOperationForbidden);
    EXPECT_EQ(databaseSnapshot(*service()), before);
    // Comes after the comparison because it is accepted and may change the database. It shows that
    // Bob's device is not shut out altogether: the same post takes a counter step from him.
    auto like = bob->send(bob->makeRequest("records.save", {{"className", "TQActivity"}, {"objectId", id}, {"changes", set("likeNum", increment(1))}}));
    EXPECT_TRUE(like.ok()) << like.message;
}

}  // namespace
}  // namespace backendtest

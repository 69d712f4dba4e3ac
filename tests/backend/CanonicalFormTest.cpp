// Every form a client may write a change in, over the network, against every rule that judges
// one (likes, comments, makers, installation owners, the counters): nested batches, another
// letter case of a pointer's class, the wire form's own keys in the fields and in the values,
// classes mixed in one operation, batches of mixed operations. Each is refused with nothing
// stored, or stored in the one form the rules judged, harmless; the victim's records stay as
// they were, and the app's own request of the same kind works afterwards.
#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/RawConnection.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;

// The round brackets matter: they give an array of n copies of the value, where braces would make
// a list of two elements, the count and the value. With n of 0 the array is empty.
Json times(size_t n, const Json& value) { return Json(std::vector<Json>(n, value)); }

// Alice's post and installation, Mallory's comment on the post (not attached yet), Alice's own
// comment on it, and a channel of Alice's.
struct World {
    // The ids exist only once SetUp has made the records, so the table can't name them. Each case
    // receives this struct when it runs.
    std::string alice, mallory, post, malloryComment, aliceComment, channel;
};

// The rule decides more than a label. It picks the class saved to, whether the save edits Alice's
// post or makes a new record, and which of the app's requests must work afterwards. Makers and
// Owners make a record, the others edit the post.
enum class Rule { Likes, Comments, Makers, Owners, Counters };
// Refused means a code other than 0 and a database equal to its snapshot from before. Harmless
// means code 0, with what was kept held to the plain stored form and to the post's counts.
enum class Outcome { Refused, Harmless };

struct Case {
    std::string name;
    Rule rule;
    // A function rather than finished JSON, because the table is built when the tests are
    // registered, before any fixture has ids to put in it.
    std::function<Json(const World&)> changes;
    Outcome outcome;
};

// Used both to write requests and as the expected stored value, so the comparisons also fail on a
// pointer that kept extra keys or another spelling of its class.
Json me(const World& w) { return pointer("_User", w.mallory); }
Json myComment(const World& w) { return pointer("TQComment", w.malloryComment); }

// The letter cases of a class name, `n` of them, none the name itself.
std::vector<std::string> spellings(const std::string& name, size_t n) {
    // Each mask is a set of letters to flip, the lowest bit standing for the first letter. For
    // "_User", mask 1 gives "_user", mask 2 gives "_USer" and mask 15 gives "_uSER". A name of k
    // letters has 2^k - 1 other spellings: ask for no more than that, or the higher masks start
    // repeating them. A name without letters would never end the loop.
    std::vector<std::string> out;
    for (size_t mask = 1; out.size() < n; ++mask) {
        std::string s = name;
        size_t bit = 0;
        for (auto& c : s)
            if (std::isalpha(static_cast<unsigned char>(c))) {
                // The flip goes by the character's present case, so each spelling is made from a
                // fresh copy of the name and not from the one before.
                if (mask & (size_t(1) << bit)) c = char(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
                // Counts letters only, so the underscore in "_User" uses up no bit and four bits
                // cover the name.
                ++bit;
            }
        // A mask whose set bits all lie above the last letter changes nothing, such as 16 for the
        // four letters of "_User". It is skipped and the loop goes on to the next mask.
        if (s != name) out.push_back(s);
    }
    return out;
}

// Takes the fields by value and overwrites these five keys if present. They sit inside the
// changes, not beside them where the request names its real target, and they point at Alice's user
// record. The test therefore compares that record before and after.
Json withWireKeys(Json fields, const World& w) {
    fields["objectId"] = w.alice;
    fields["className"] = "_User";
    fields["__type"] = "Object";
    fields["createdAt"] = 0;
    fields["updatedAt"] = 0;
    return fields;
}

// A pointer to the id, written out as a full object with fields a pointer doesn't need. Where such
// a form is taken as a creator or an owner, the stored value must equal the plain pointer, so the
// nickname and the other extras have to be gone.
Json asRecord(const char* className, const std::string& id) {
    return Json{{"__type", "Object"}, {"className", className}, {"objectId", id}, {"createdAt", 1}, {"updatedAt", 2},
                {"nickname", "alice"}, {"objectId2", "x"}};
}

// Built once, at registration. A row holds a name, the rule, the function that writes the changes
// and the expected outcome. A new row needs a rule that the switch in appRequest handles.
std::vector<Case> cases() {
    const auto refused = Outcome::Refused, harmless = Outcome::Harmless;
    std::vector<Case> out = {
        // Likes.
        {"like in two batches", Rule::Likes, [](const World& w) { return Json{{"likes", batch({batch({op("AddUnique", {me(w)})})})}}; },
         refused},
        {"like by the users' class in upper case", Rule::Likes,
         [](const World& w) { return Json{{"likes", op("AddUnique", {pointer("_USER", w.mallory)})}}; }, refused},
        {"like by sixteen spellings of the users' class", Rule::Likes,
         [](const World& w) {
             Json ops = Json::array();
             // Fifteen is each other letter case of "_User", 2^4 - 1 for its four letters, and
             // each gets an operation of its own.
             for (const auto& s : spellings("_User", 15)) ops.push_back(op("AddUnique", {pointer(s, w.mallory)}));
             return Json{{"likes", batch(ops)}, {"likeNum", increment(16)}};
         },
         refused},
        {"like as a whole record with the wire keys", Rule::Likes,
         [](const World& w) { return Json{{"likes", op("AddUnique", {asRecord("_User", w.mallory)})}}; }, harmless},
        {"like beside the wire keys", Rule::Likes,
         [](const World& w) { return withWireKeys(Json{{"likes", op("AddUnique", {me(w)})}, {"likeNum", increment(1)}}, w); },
         harmless},
        {"like of mixed classes", Rule::Likes,
         [](const World& w) { return Json{{"likes", op("AddUnique", {me(w), myComment(w)})}}; }, refused},
        {"like batch of own and the victim's", Rule::Likes,
         [](const World& w) { return Json{{"likes", batch({op("AddUnique", {me(w)}), op("AddUnique", {pointer("_User", w.alice)})})}}; },
         refused},
        {"like batch of a like and a spelling", Rule::Likes,
         [](const World& w) { return Json{{"likes", batch({op("AddUnique", {me(w)}), op("AddUnique", {pointer("_user", w.mallory)})})}}; },
         refused},
        {"like, unlike and like in one batch", Rule::Likes,
         [](const World& w) {
             // Taken in order these leave one like, yet the counters ask for 3. The case passes
             // only if likeNum and hotNum end up matching the list and not the number sent.
             return Json{{"likes", batch({op("AddUnique", {me(w)}), op("Remove", {me(w)}), op("AddUnique", {me(w)})})},
                         {"likeNum", increment(3)}, {"hotNum", increment(3)}};
         },
         harmless},
        // Comments.
        {"comment added 1000 times two batches deep", Rule::Comments,
         [](const World& w) {
             // The same thousand pointers in one plain add are expected to be harmless further
             // down. Here the nesting is what must get them refused.
             return Json{{"comments", batch({batch({op("Add", times(1000, myComment(w)))})})}, {"commentNum", increment(1000)},
                         {"hotNum", increment(1000)}};
         },
         refused},
        {"comment by 511 spellings of its class", Rule::Comments,
         [](const World& w) {
             Json objects = Json::array();
             // 511 is 2^9 - 1, the full set of other spellings for the nine letters of
             // "TQComment", so none repeats.
             for (const auto& s : spellings("TQComment", 511)) objects.push_back(pointer(s, w.malloryComment));
             return Json{{"comments", op("Add", objects)}, {"commentNum", increment(511)}};
         },
         refused},
        {"comment by its class in lower case", Rule::Comments,
         [](const World& w) { return Json{{"comments", op("AddUnique", {pointer("tqcomment", w.malloryComment)})}}; }, refused},
        {"comment added 1000 times in one batch", Rule::Comments,
         [](const World& w) {
             Json ops = Json::array();
             // A single level of batch is an accepted form, so this one is judged by its result: a
             // thousand adds of one comment may leave at most one entry, and commentNum must equal
             // the entries kept, not 1000.
             for (int i = 0; i < 1000; ++i) ops.push_back(op("Add", {myComment(w)}));
             return Json{{"comments", batch(ops)}, {"commentNum", increment(1000)}, {"hotNum", increment(1000)}};
         },
         harmless},
        {"comment added 1000 times in one add", Rule::Comments,
         [](const World& w) { return Json{{"comments", op("Add", times(1000, myComment(w)))}, {"commentNum", increment(1000)}}; },
         harmless},
        {"comment as a whole record with the wire keys", Rule::Comments,
         [](const World& w) { return Json{{"comments", op("Add", {asRecord("TQComment", w.malloryComment)})}}; }, harmless},
        {"comment of mixed classes", Rule::Comments,
         [](const World& w) { return Json{{"comments", op("Add", {myComment(w), me(w)})}}; }, refused},
        {"comment batch taking the victim's", Rule::Comments,
         [](const World& w) {
             // One object here is not the sender's, so the batch must fail as a whole. Keeping
             // Mallory's own half would show up as a changed snapshot.
             return Json{{"comments", batch({op("Add", {myComment(w)}), op("Remove", {pointer("TQComment", w.aliceComment)})})}};
         },
         refused},
        // Makers.
        {"post by the users' class in lower case", Rule::Makers,
         [](const World& w) { return Json{{"creator", pointer("_user", w.mallory)}, {"activityContent", "x"}}; }, refused},
        {"post by a batch", Rule::Makers,
         [](const World&) { return Json{{"creator", batch({batch({Json{{"__op", "Delete"}}})})}, {"activityContent", "x"}}; }, refused},
        {"post with the victim's post's id", Rule::Makers,
         [](const World& w) {
             // The helper's user id and class are replaced by those of Alice's existing post. The
             // save itself names no id, so it must make a new record and leave hers alone.
             Json fields = withWireKeys(Json{{"creator", me(w)}, {"activityContent", "x"}}, w);
             fields["objectId"] = w.post;
             fields["className"] = "TQActivity";
             return fields;
         },
         harmless},
        {"post by a whole record with the wire keys", Rule::Makers,
         [](const World& w) { return Json{{"creator", asRecord("_User", w.mallory)}, {"activityContent", "x"}}; }, harmless},
        {"post whose channel is in lower case", Rule::Makers,
         [](const World& w) {
             // The creator is in proper form, which leaves the channel's spelling as the reason to
             // refuse. Pointers in other fields are held to the same form.
             return Json{{"creator", me(w)}, {"activityContent", "x"}, {"channel", pointer("tqchannel", w.channel)}};
         },
         refused},
        {"post that starts with likes two batches deep", Rule::Makers,
         [](const World& w) { return Json{{"creator", me(w)}, {"likes", batch({batch({op("AddUnique", {me(w)})})})}}; }, refused},
        {"post holding a pointer without an id", Rule::Makers,
         [](const World& w) {
             // The pointer lies one level down in an ordinary field, so a check of the top-level
             // fields alone would not meet it.
             return Json{{"creator", me(w)}, {"extra", Json{{"author", Json{{"__type", "Object"}, {"className", "_User"}}}}}};
         },
         refused},
        // Installation owners.
        {"owner by the users' class in upper case", Rule::Owners,
         [](const World& w) { return Json{{"owner", pointer("_USER", w.mallory)}}; }, refused},
        {"owner removed two batches deep", Rule::Owners,
         [](const World&) { return Json{{"owner", batch({batch({Json{{"__op", "Delete"}}})})}}; }, refused},
        {"owner as a whole record with the wire keys", Rule::Owners,
         [](const World& w) { return Json{{"owner", asRecord("_User", w.mallory)}}; }, harmless},
        {"owner beside the wire keys", Rule::Owners,
         [](const World& w) { return withWireKeys(Json{{"owner", me(w)}}, w); }, harmless},
        // Counters.
        {"likeNum two batches deep", Rule::Counters,
         [](const World&) { return Json{{"likeNum", batch({batch({increment(1000)})})}, {"hotNum", increment(1000)}}; }, refused},
        {"hotNum by a batch of steps", Rule::Counters,
         [](const World&) { return Json{{"hotNum", batch({increment(1), increment(999)})}, {"likeNum", increment(1000)}}; },
         harmless},
        {"commentNum beside a batch of an unknown op", Rule::Counters,
         [](const World&) { return Json{{"commentNum", batch({increment(1), Json{{"__op", "Multiply"}, {"amount", 1000}}})}}; },
         refused},
        {"counters beside the wire keys", Rule::Counters,
         [](const World& w) { return withWireKeys(Json{{"likeNum", increment(5)}, {"hotNum", increment(5)}}, w); }, harmless},
    };
    return out;
}

// Runs the one test body once for each row of the table. SetUp makes the records anew for each
// row, so no row depends on what another stored.
class CanonicalFormTest : public ServedTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        ServedTest::SetUp();
        alice = remote("alice");
        mallory = remote("mallory");
        w.alice = signUp(alice, "alice")->objectId();
        w.mallory = signUp(mallory, "mallory")->objectId();
        // The order follows the pointers: the post needs the channel's id, and the comments need
        // the post's.
        w.channel = made(alice, "TQChannel", {{"channelName", "alice's"}, {"creator", pointer("_User", w.alice)}});
        // Both lists start empty and no counter is set, so a count that is absent reads as 0 in
        // expectPostSound.
        w.post = made(alice, "TQActivity",
                      {{"creator", pointer("_User", w.alice)}, {"activityContent", "hello"}, {"isDel", 0}, {"likes", Json::array()},
                       {"comments", Json::array()}, {"channel", pointer("TQChannel", w.channel)}});
        // Makes only the comment's own record, which points at the post. It does not send a change
        // to the post's comments list.
        auto comment = [&](const std::shared_ptr<backend::Client>& by, const std::string& userId) {
            return made(by, "TQComment",
                        {{"commentCreator", pointer("_User", userId)}, {"activity", pointer("TQActivity", w.post)}, {"commentContent", "hi"}});
        };
        w.malloryComment = comment(mallory, w.mallory);
        w.aliceComment = comment(alice, w.alice);
        // Alice starts with one owned installation and Mallory with one that has no owner. The
        // counts of owned installations at the end of the test rest on this.
        ASSERT_TRUE(save(alice, "_Installation", "", {{"owner", pointer("_User", w.alice)}, {"badge", 0}}).ok());
        ASSERT_TRUE(save(mallory, "_Installation", "", {{"badge", 0}}).ok());
    }

    // The request's own className and objectId stand outside the changes. An empty id leaves
    // objectId out, which is how a new record is asked for.
    backend::Answer save(const std::shared_ptr<backend::Client>& by, const std::string& className, const std::string& id, Json changes) {
        Json body{{"className", className}, {"changes", std::move(changes)}};
        if (!id.empty()) body["objectId"] = id;
        return by->send(by->makeRequest("records.save", std::move(body)));
    }
    std::string made(const std::shared_ptr<backend::Client>& by, const std::string& className, Json changes) {
        auto answer = save(by, className, "", std::move(changes));
        // EXPECT and not ASSERT, since googletest's fatal assertions can't be used in a function
        // that returns a value.
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body["record"].value("objectId", "");
    }
    // Reads through the service directly and not over a client's connection, so the result doesn't
    // depend on what Alice or Mallory may see.
    Json stored(const std::string& className, const std::string& id) {
        return service()->handleAsOperator("records.fetch", {{"className", className}, {"objectId", id}}).body["record"];
    }
    // The stored document itself, as the store keeps it.
    Json document(const std::string& className, const std::string& id) {
        // The statement runs on the service's own database handle, so the lock is held until the
        // row has been read and parsed.
        std::lock_guard lock(service()->lock());
        // A table name can't be a bound parameter in SQL, so the class is joined into the text.
        // The id is bound.
        auto stmt = service()->db().prepare("SELECT doc FROM \"c_" + className + "\" WHERE id = ?");
        stmt.bind(1, id);
        // No row gives a null value, and text that doesn't parse gives a discarded value instead
        // of an exception.
        return stmt.step() ? Json::parse(stmt.columnText(0), nullptr, false) : Json();
    }
    Json installationsOwnedBy(const std::string& user) {
        return service()->handleAsOperator("records.find", {{"className", "_Installation"}, {"where", {{"owner", pointer("_User", user)}}}})
            .body["results"];
    }

    // Mallory's request of the rule's kind as the app sends it.
    backend::Answer appRequest(Rule rule) {
        // Likes and Counters share a request because a like moves both the list and its counters.
        // The case under test may already have stored the same like or comment, so this must also
        // succeed as a repeat.
        switch (rule) {
            case Rule::Likes:
            case Rule::Counters:
                return save(mallory, "TQActivity", w.post,
                            {{"likes", op("AddUnique", {me(w)})}, {"likeNum", increment(1)}, {"hotNum", increment(1)}});
            case Rule::Comments:
                return save(mallory, "TQActivity", w.post,
                            {{"comments", op("Add", {myComment(w)})}, {"commentNum", increment(1)}, {"hotNum", increment(1)}});
            case Rule::Makers:
                return save(mallory, "TQActivity", "",
                            {{"creator", me(w)}, {"activityContent", "mine"}, {"likes", Json::array()}, {"comments", Json::array()},
                             {"channel", pointer("TQChannel", w.channel)}});
            case Rule::Owners: return save(mallory, "_Installation", "", {{"owner", me(w)}, {"badge", 0}});
        }
        // Reached only by a value outside the enum. A new rule needs its own case above.
        return {};
    }

    // The victim's post holds only what the rules let in, in its one form, counted.
    void expectPostSound() {
        // Called after the tried form and again after the app's request, for refused and harmless
        // cases alike. It therefore sets upper limits on the lists and leaves exact contents to
        // the test body.
        const Json post = stored("TQActivity", w.post);
        EXPECT_EQ(post["creator"], pointer("_User", w.alice));
        EXPECT_EQ(post["activityContent"], "hello");
        const Json likes = post.value("likes", Json::array()), comments = post.value("comments", Json::array());
        for (const auto& like : likes) EXPECT_EQ(like, me(w));
        for (const auto& comment : comments) EXPECT_EQ(comment, myComment(w));
        EXPECT_LE(likes.size(), 1u);
        EXPECT_LE(comments.size(), 1u);
        // Ties the counters to the lists and not to the steps sent. With one like and no comments,
        // likeNum must be 1, commentNum 0 and hotNum 1, even if the request asked for 1000.
        EXPECT_EQ(post.value("likeNum", 0), int64_t(likes.size()));
        EXPECT_EQ(post.value("commentNum", 0), int64_t(comments.size()));
        EXPECT_EQ(post.value("hotNum", 0), int64_t(likes.size() + comments.size()));
    }

    std::shared_ptr<backend::Client> alice, mallory;
    World w;
};

std::string targetClass(Rule rule) { return rule == Rule::Owners ? "_Installation" : "TQActivity"; }

TEST_P(CanonicalFormTest, RefusedOrHarmless) {
    const Case& c = GetParam();
    const Json aliceBefore = stored("_User", w.alice);
    const auto before = databaseSnapshot(*service());
    // An empty id makes a new record, for posts and installations. The remaining rules edit
    // Alice's post.
    const std::string id = c.rule == Rule::Makers || c.rule == Rule::Owners ? std::string() : w.post;
    auto answer = save(mallory, targetClass(c.rule), id, c.changes(w));
    if (c.outcome == Outcome::Refused) {
        // Any code but 0 will do, as the cases break different rules and the table doesn't say
        // which error each should give.
        EXPECT_NE(answer.code, 0) << "taken";
        EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused form stored something";
    } else {
        // Fatal, because the checks below read the record out of the answer.
        ASSERT_EQ(answer.code, 0) << answer.message;
        const std::string keptId = answer.body["record"].value("objectId", "");
        if (id.empty()) {
            // The wire keys in the fields named Alice's user or her post. The record made must
            // have taken neither id.
            EXPECT_NE(keptId, w.alice);
            EXPECT_NE(keptId, w.post);
        }
        // Stored in its one form: no wire key among the fields, pointers as plain pointers.
        const Json doc = document(targetClass(c.rule), keptId);
        for (const char* key : {"objectId", "className", "__type", "createdAt", "updatedAt"}) EXPECT_FALSE(doc.contains(key)) << key;
        // Looked at only for new records, because on an edit the document is Alice's post, whose
        // creator is rightly Alice.
        for (const char* field : {"creator", "owner"})
            if (id.empty() && doc.contains(field)) {
                EXPECT_EQ(doc[field], me(w)) << field;
            }
    }
    expectPostSound();
    EXPECT_EQ(stored("_User", w.alice), aliceBefore);
    // Still the single installation from SetUp: none was taken from her and none was added in her
    // name.
    EXPECT_EQ(installationsOwnedBy(w.alice).size(), 1u);
    // The app's own request of the same kind still goes through.
    auto own = appRequest(c.rule);
    EXPECT_EQ(own.code, 0) << own.message;
    // The repeat matters most after a harmless case. If the like was already there, the app's own
    // increment must not push likeNum to 2 while the list holds one.
    expectPostSound();
    if (c.rule == Rule::Likes || c.rule == Rule::Counters) {
        // Exact now, where expectPostSound allowed an empty list: after the app's request there
        // must be one like, in plain form.
        EXPECT_EQ(stored("TQActivity", w.post)["likes"], Json::array({me(w)}));
    }
    if (c.rule == Rule::Comments) {
        EXPECT_EQ(stored("TQActivity", w.post)["comments"], Json::array({myComment(w)}));
    }
    if (c.rule == Rule::Owners) {
        // A harmless owner case has already saved Mallory as owner once, so this also checks that
        // saving again leaves one owned installation and not two.
        EXPECT_EQ(installationsOwnedBy(w.mallory).size(), 1u);
    }
}

// Googletest wants unique test names made of letters, digits and underscores, while the table's
// names have spaces and commas. The index and the name both go to caseName to form one.
INSTANTIATE_TEST_SUITE_P(Table, CanonicalFormTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return testenv::caseName(info.index, info.param.name); });

}  // namespace
}  // namespace backendtest

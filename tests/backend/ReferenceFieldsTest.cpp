// The fields of the app's records that reference something hold that kind and nothing else,
// over the network and in every form a client may send: a user's lists hold pointers of their
// class (his conversations' ids), a pointer names the class the app reads it as, a file value
// names a file this service stores and carries the service's url. Each other form is refused
// with nothing stored and the victim unchanged; the app's own requests of each kind work.
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/ServedRecords.h"
#include "tests/support/CaseName.h"

namespace backendtest {
namespace {

using backend::Json;

// Ids and values that SetUp() makes on the served service afresh for each case. The rows of
// cases() can't hold them, since the table is built without a fixture, so each row gets the World
// as an argument when attack() runs it.
struct World {
    std::string alice, mallory, alicePost, aliceChannel, aliceComment, malloryPost;
    Json malloryFile;  // a file Mallory uploaded, as the upload answered it
};

// The request that carries a row's changes. OwnUser and OwnPost edit a record Mallory already has,
// the New kinds create one, and SignUp goes through users.signUp from a device without an account.
// A new value needs its own branch in attack(), or nothing is sent for it.
enum class Target { OwnUser, OwnPost, NewPost, NewComment, NewChannel, SignUp };

struct Case {
    std::string name;
    Target target;
    // Gives only the fields under test. attack() adds the valid fields that kind of record also
    // carries, so the form in the row is what the refusal is about.
    std::function<Json(const World&)> changes;
};

// 61,440 characters. The lambdas below use it without a capture because it has static storage.
const std::string kLong(60 * 1024, 'x');

// An outside url and name together with the id of a file that is stored. Sent like this the value
// would still name a stored file, and FileValuesTest below shows such a value is accepted and
// rewritten. The refused rows therefore drop the id with withoutId() or replace it.
Json outsideFile(const World& w) {
    return Json{{"__type", "File"}, {"name", "a.jpg"}, {"url", "http://viewers.example/a.jpg"}, {"id", w.malloryFile["id"]}};
}
// Takes the value by copy and removes the key altogether, so the service sees a file value with no
// id rather than an empty or null one.
Json withoutId(Json file) {
    file.erase("id");
    return file;
}

std::vector<Case> cases() {
    const auto channel = [](const World& w) { return pointer("TQChannel", w.aliceChannel); };
    // Well-formed for activityArray, so a row can put it ahead of a wrong element: [post, kLong]
    // is refused for its second element, and the batch for its second operation. A check that
    // looked at the first one alone would let both through.
    const auto post = [](const World& w) { return pointer("TQActivity", w.malloryPost); };
    return {
        // A user's lists.
        {"posts list of long texts", Target::OwnUser, [](const World&) { return Json{{"activityArray", Json::array({kLong, kLong})}}; }},
        {"posts list with a text among posts", Target::OwnUser,
         [&](const World& w) { return Json{{"activityArray", Json::array({post(w), kLong})}}; }},
        {"posts added as texts", Target::OwnUser, [](const World&) { return Json{{"activityArray", op("AddUnique", {kLong})}}; }},
        {"posts batch with a channel in it", Target::OwnUser,
         [&](const World& w) { return Json{{"activityArray", batch({op("Add", {post(w)}), op("Add", {channel(w)})})}}; }},
        {"posts list of objects", Target::OwnUser,
         [](const World&) { return Json{{"activityArray", Json::array({Json{{"text", kLong}}})}}; }},
        {"posts list as a text", Target::OwnUser, [](const World&) { return Json{{"activityArray", kLong}}; }},
        {"followed channels of comments", Target::OwnUser,
         [](const World& w) { return Json{{"followChannels", op("AddUnique", {pointer("TQComment", w.aliceComment)})}}; }},
        {"followed channel with a long id", Target::OwnUser,
         [](const World&) { return Json{{"followChannels", Json::array({pointer("TQChannel", kLong)})}}; }},
        {"followed channel by its id as a text", Target::OwnUser,
         [](const World& w) { return Json{{"followChannels", Json::array({w.aliceChannel})}}; }},
        {"followed channels incremented", Target::OwnUser, [](const World&) { return Json{{"followChannels", increment(1)}}; }},
        {"conversations of long texts", Target::OwnUser, [](const World&) { return Json{{"convArray", Json::array({kLong})}}; }},
        {"conversations holding a pointer", Target::OwnUser,
         [&](const World& w) { return Json{{"convArray", op("Add", {post(w)})}}; }},
        {"conversations holding numbers", Target::OwnUser, [](const World&) { return Json{{"convArray", Json::array({1, 2})}}; }},
        {"conversation id with a slash", Target::OwnUser, [](const World&) { return Json{{"convArray", Json::array({"ab/cd"})}}; }},
        {"sign-up with posts of texts", Target::SignUp, [](const World&) { return Json{{"activityArray", Json::array({kLong})}}; }},
        {"sign-up with an outside avatar", Target::SignUp, [](const World& w) { return Json{{"avatar", withoutId(outsideFile(w))}}; }},
        {"sign-up with effects of a user", Target::SignUp,
         [](const World& w) { return Json{{"skillProperty", pointer("_User", w.alice)}}; }},
        // A post's lists, changed by its maker.
        {"own post's likes of texts", Target::OwnPost, [](const World&) { return Json{{"likes", op("AddUnique", {kLong})}}; }},
        {"own post's comments of numbers", Target::OwnPost, [](const World&) { return Json{{"comments", op("Add", {1})}}; }},
        // Pointers under another class.
        {"post into a channel named as a comment", Target::NewPost,
         [](const World& w) { return Json{{"channel", pointer("TQComment", w.aliceChannel)}}; }},
        {"post into a channel named as a post", Target::NewPost,
         [](const World& w) { return Json{{"channel", pointer("TQActivity", w.aliceChannel)}}; }},
        {"post into a channel by its id as a text", Target::NewPost, [](const World& w) { return Json{{"channel", w.aliceChannel}}; }},
        {"post into channels as a list", Target::NewPost,
         [&](const World& w) { return Json{{"channel", Json::array({channel(w)})}}; }},
        {"comment on a channel", Target::NewComment,
         [](const World& w) { return Json{{"activity", pointer("TQChannel", w.aliceChannel)}}; }},
        {"reply to a post", Target::NewComment, [](const World& w) { return Json{{"toUser", pointer("TQActivity", w.alicePost)}}; }},
        {"own effects record named as a user", Target::OwnUser,
         [](const World& w) { return Json{{"skillProperty", pointer("_User", w.alice)}}; }},
        // Files.
        {"avatar at an outside url", Target::OwnUser, [](const World& w) { return Json{{"avatar", withoutId(outsideFile(w))}}; }},
        {"avatar of a file not stored", Target::OwnUser,
         [](const World& w) {
             Json file = outsideFile(w);
             // Differs from the row before in having an id, but one that no upload in SetUp()
             // returned. Having the key is not enough; the file must exist.
             file["id"] = "nosuchfile00";
             return Json{{"avatar", file}};
         }},
        {"avatar as a url text", Target::OwnUser, [](const World&) { return Json{{"avatar", "http://viewers.example/a.jpg"}}; }},
        {"avatar as a pointer", Target::OwnUser, [](const World& w) { return Json{{"avatar", pointer("_User", w.alice)}}; }},
        {"photo at an outside url", Target::NewPost, [](const World& w) { return Json{{"activityPhoto", withoutId(outsideFile(w))}}; }},
        {"outside file inside another field", Target::NewPost,
         [](const World& w) { return Json{{"gallery", Json{{"first", withoutId(outsideFile(w))}}}}; }},
        {"outside file added to a list", Target::NewPost,
         [](const World& w) { return Json{{"pictures", op("Add", {withoutId(outsideFile(w))})}}; }},
        {"channel picture at an outside url", Target::NewChannel,
         [](const World& w) { return Json{{"channelCustomImage", withoutId(outsideFile(w))}}; }},
    };
}

class ReferenceFieldsTest : public ServedRecordsTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        // Runs first, because the clients and the user ids used below come from the base fixture.
        ServedRecordsTest::SetUp();
        w.alice = aliceId;
        w.mallory = malloryId;
        // The order follows the references: the channel, then the post that points to it, then the
        // comment that points to the post.
        w.aliceChannel = made(alice, "TQChannel", {{"channelName", "alice's"}, {"creator", pointer("_User", w.alice)}});
        w.alicePost = postBy(alice, w.alice, {{"channel", pointer("TQChannel", w.aliceChannel)}});
        w.aliceComment = made(alice, "TQComment", {{"commentCreator", pointer("_User", w.alice)},
                                                   {"activity", pointer("TQActivity", w.alicePost)}, {"commentContent", "hi"}});
        w.malloryPost = postBy(mallory, w.mallory);
        w.malloryFile = upload(mallory, "mine.jpg");
        // Alice's record then holds a file value too when the test copies it for comparison. A
        // fatal failure here keeps GoogleTest from running the test body on a half-made World.
        ASSERT_TRUE(save(alice, "_User", w.alice, {{"avatar", upload(alice, "alice.jpg")}}).ok());
        // A device without an account, whose installation is made already.
        fresh = remote("fresh");
        // Sent during SetUp() so that any row this device's first request makes is in both
        // snapshots, the one before the attack and the one after. Its answer is not looked at.
        fresh->send(fresh->makeRequest("records.count", {{"className", "TQConfig_Card"}}));
    }

    // Sends one row's form by the request its target names and returns the answer unjudged. Apart
    // from the sign-up, Mallory's own session sends it, so the refusal can't come from a missing
    // sign-in.
    backend::Answer attack(const Case& c) {
        Json changes = c.changes(w);
        switch (c.target) {
            case Target::OwnUser: return save(mallory, "_User", w.mallory, changes);
            case Target::OwnPost: return save(mallory, "TQActivity", w.malloryPost, changes);
            case Target::NewPost:
                // update() overwrites keys that are already there, so a row for a new post can't
                // test creator or activityContent. A row giving {channel} leaves here as {channel,
                // creator, activityContent}.
                changes.update(Json{{"creator", pointer("_User", w.mallory)}, {"activityContent", "x"}});
                // An empty id makes a new record; the own-record targets above pass an existing
                // one.
                return save(mallory, "TQActivity", "", changes);
            case Target::NewComment:
                changes.update(Json{{"commentCreator", pointer("_User", w.mallory)}, {"commentContent", "x"}});
                // Only fills a gap. "reply to a post" sets toUser and gets Alice's post here,
                // while "comment on a channel" sets activity itself and would lose the very
                // pointer it tests if this were unconditional.
                if (!changes.contains("activity")) changes["activity"] = pointer("TQActivity", w.alicePost);
                return save(mallory, "TQComment", "", changes);
            case Target::NewChannel:
                changes.update(Json{{"creator", pointer("_User", w.mallory)}, {"channelName", "x"}});
                return save(mallory, "TQChannel", "", changes);
            case Target::SignUp: {
                // The credentials are complete and the name is new, so the row's field is the one
                // thing left to refuse. The fields go nested under "fields", not through save(),
                // because no user exists yet to save.
                changes.update(Json{{"username", "fresh"}, {"password", "secret-fresh"}});
                return fresh->send(fresh->makeRequest("users.signUp", {{"fields", changes}}));
            }
        }
        // Not reached for the targets above, since each branch returns; a function with a result
        // needs it after the switch.
        return {};
    }

    // Mallory's requests of every kind the table tries, as the app sends them.
    void appRequestsWork() {
        // The channel is Alice's on purpose: following and posting into someone else's channel is
        // ordinary use and has to keep working.
        const Json myPost = pointer("TQActivity", w.malloryPost), channel = pointer("TQChannel", w.aliceChannel);
        // One save covers a plain list, an operation, a conversation id as text and a file value,
        // each the accepted counterpart of rows in the table.
        auto user = save(mallory, "_User", w.mallory,
                         {{"activityArray", Json::array({myPost})}, {"followChannels", op("AddUnique", {channel})},
                          {"convArray", Json::array({"5f0c1d2e3a"})}, {"avatar", w.malloryFile}});
        // ASSERT leaves only this helper, not the test that called it, so it should stay the last
        // call there.
        ASSERT_EQ(user.code, 0) << user.message;
        const Json me = stored("_User", w.mallory);
        // Whole-list equality also catches leftovers. AddUnique extends what is stored, so an
        // element kept from a refused form would show up beside the channel in followChannels.
        EXPECT_EQ(me["activityArray"], Json::array({myPost}));
        EXPECT_EQ(me["followChannels"], Json::array({channel}));
        EXPECT_EQ(me["convArray"], Json::array({"5f0c1d2e3a"}));
        EXPECT_EQ(me["avatar"], w.malloryFile);
        // The default of -1 makes a missing sum fail: absent both times, it would read -1 where -1
        // + 1 = 0 is expected.
        const int64_t before = stored("TQChannel", w.aliceChannel).value("channelContentSum", -1);
        const std::string inChannel = postBy(mallory, w.mallory, {{"channel", channel}, {"activityPhoto", w.malloryFile}});
        EXPECT_EQ(stored("TQChannel", w.aliceChannel).value("channelContentSum", -1), before + 1);
        EXPECT_EQ(stored("TQActivity", inChannel)["activityPhoto"], w.malloryFile);
        // toUser names a _User here, where the row "reply to a post" is refused for naming a
        // TQActivity in the same field.
        made(mallory, "TQComment", {{"commentCreator", pointer("_User", w.mallory)}, {"activity", pointer("TQActivity", w.alicePost)},
                                    {"toUser", pointer("_User", w.alice)}, {"commentContent", "reply"}});
        made(mallory, "TQChannel", {{"creator", pointer("_User", w.mallory)}, {"channelName", "mine"}, {"channelCustomImage", w.malloryFile}});
    }

    World w;
    // Used by the SignUp target alone, though SetUp() makes it for each case.
    std::shared_ptr<backend::Client> fresh;
};

TEST_P(ReferenceFieldsTest, RefusedWithNothingStored) {
    const Case& c = GetParam();
    // Alice's records are kept apart from the snapshot so that a failure shows which of her fields
    // changed.
    const Json aliceBefore = stored("_User", w.alice), postBefore = stored("TQActivity", w.alicePost);
    const auto before = databaseSnapshot(*service());
    auto answer = attack(c);
    // Not fatal, so the comparisons below still run and tell whether a wrongly answered request
    // also stored something.
    EXPECT_EQ(answer.code, backend::errc::kOperationForbidden) << answer.message;
    EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused form stored something";
    EXPECT_EQ(stored("_User", w.alice), aliceBefore);
    EXPECT_EQ(stored("TQActivity", w.alicePost), postBefore);
    // Has to come after the comparisons because it writes. It also shows that the service isn't
    // simply refusing every change to these fields, and that Mallory's account works on after the
    // refusal.
    appRequestsWork();
}

INSTANTIATE_TEST_SUITE_P(Table, ReferenceFieldsTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return testenv::caseName(info.index, info.param.name, 21); });

// A class of its own because ReferenceFieldsTest is parameterized, and TEST_F needs a fixture that
// takes no parameter.
class FileValuesTest : public ServedRecordsTest {};

// A file value naming a stored file is written with the service's own name and url, whatever
// url and name the client gave it; the app's own upload and save of an avatar are unchanged.
TEST_F(FileValuesTest, AStoredFileCarriesTheServicesUrl) {
    const Json file = upload(mallory, "mine.jpg");
    const std::string url = file["url"];
    // Fatal because the final comparison uses this upload as its reference, which proves nothing
    // unless its url is the service's to begin with.
    ASSERT_TRUE(url.starts_with(service()->config().baseUrl + "/files/")) << url;
    Json spoofed = file;
    // The id stays, and it alone ties the value to the stored file. Only the two fields the client
    // could make up are changed.
    spoofed["url"] = "http://viewers.example/track.jpg";
    spoofed["name"] = "other.png";
    ASSERT_EQ(save(mallory, "_User", malloryId, {{"avatar", spoofed}}).code, 0);
    // Compares the whole value with the upload's answer, so neither the sent url nor "other.png"
    // may survive.
    EXPECT_EQ(stored("_User", malloryId)["avatar"], file);

    // The app's path: the SDK uploads, then saves the user with the file.
    auto photo = backend::BackendFile::fileWithName("avatar.jpg", fnd::Data{1, 2, 3}, alice);
    // Saved before it is set on the user, so the upload has succeeded by the time the user's save
    // refers to the file.
    ASSERT_TRUE(photo->save().ok());
    auto user = backend::BackendUser::currentUser(alice);
    ASSERT_TRUE(user);
    user->set("avatar", fnd::Value(fnd::ObjectPtr(photo)));
    ASSERT_TRUE(user->save().ok());
    const Json avatar = stored("_User", aliceId)["avatar"];
    // Url and id are read back from the SDK's own object, so this also checks that the client and
    // the stored record agree on them.
    EXPECT_EQ(avatar["url"], photo->url());
    EXPECT_EQ(avatar["id"], photo->fileId());
}

}  // namespace
}  // namespace backendtest

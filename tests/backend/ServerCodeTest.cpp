// The service is a hosted backend's: without an app's server code it is a plain records
// service (its own classes, any class the operator makes, no key of any app known), and the app's
// rules hold only once its server code is registered. The same requests through both.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "servercode/AppServerCode.h"
#include "tests/support/TestEnvironment.h"

namespace {

using backend::Json;
namespace errc = backend::errc;

// The JSON form in which one record refers to another, by class and id.
Json pointer(const std::string& cls, const std::string& id) {
    return {{"__type", "Pointer"}, {"className", cls}, {"objectId", id}};
}

// A service on a file of its own, with or without the app's server code, and on it Alice's
// post, note and effects record (linked from her account) and Bob, who signed up too.
class World {
public:
    // The order matters: classes before records, accounts before the requests that need their
    // tokens, and the effects record before the account is linked to it.
    explicit World(const std::string& path, bool withApp) {
        auto config = backend::serviceConfigFromSettings(path);
        // No seed folder, so the tests start from the records made here.
        config.seedDir.clear();
        // The one difference between the two kinds of world; everything after it runs the same for
        // both.
        if (withApp) config.serverCode = servercode::appServerCode();
        auto [opened, error] = backend::Service::open(config);
        EXPECT_FALSE(error) << error->description;
        service = opened;
        // Classes are the operator's to make: the plain service knows none of the app's.
        for (const char* cls : {"TQActivity", "TQSkillProperty", "Note"}) {
            // The records are reached directly here, not through a request, so the lock is taken
            // by hand. It is held for one class at a time and is free again before the sign-ups.
            std::lock_guard lock(service->lock());
            // The result is an error when there is one, so false means the class is there.
            EXPECT_FALSE(service->records().ensureClass(cls)) << cls;
        }
        for (const char* name : {"alice", "bob"}) {
            // Sent as nobody, since no token exists yet. The token and id answered are kept under
            // the name, and as and user look them up there.
            auto made = as("", "users.signUp",
                           {{"fields", {{"username", name}, {"password", "pw-" + std::string(name)}, {"nickname", name}}}});
            EXPECT_TRUE(made.ok()) << made.message;
            tokens[name] = made.body.value("sessionToken", "");
            ids[name] = made.body["record"].value("objectId", "");
        }
        post = made("alice", "TQActivity", {{"activityContent", "alice's"}, {"creator", user("alice")}});
        note = made("alice", "Note", {{"text", "alice's"}});
        effects = made("alice", "TQSkillProperty", Json::object());
        // Comes last because it needs the id of the effects record; Alice changes her own account
        // with her own session.
        EXPECT_TRUE(as("alice", "records.save",
                       {{"className", "_User"}, {"objectId", ids["alice"]}, {"changes", {{"skillProperty", pointer("TQSkillProperty", effects)}}}})
                        .ok());
    }
    ~World() {
        if (service) service->stop();
    }

    // A request from the user's device (nobody's when `who` is empty).
    backend::Answer as(const std::string& who, const std::string& kind, const Json& body) {
        backend::Request request;
        request.kind = kind;
        request.body = body;
        // The application's id and key are the service's own, so they are right in every case and
        // the answer turns on the session, the request and the rules.
        request.appId = service->config().appId;
        request.clientKey = service->config().clientKey;
        if (!who.empty()) request.sessionToken = tokens[who];
        return service->handle(request);
    }
    Json user(const std::string& who) { return pointer("_User", ids[who]); }

    std::shared_ptr<backend::Service> service;
    std::map<std::string, std::string> tokens, ids;
    std::string post, note, effects;

private:
    std::string made(const std::string& who, const std::string& cls, const Json& changes) {
        auto answer = as(who, "records.save", {{"className", cls}, {"changes", changes}});
        EXPECT_TRUE(answer.ok()) << cls << ": " << answer.message;
        return answer.body["record"].value("objectId", "");
    }
};

// What a request is answered with: its code and, when it passes, a field of the record answered.
struct Expected {
    // The defaults mean a request that passes with no field looked at: code 0 and an empty key.
    int64_t code = 0;
    std::string key;
    Json value;
};

// One request and the two answers expected of it, from the plain service and from the one with the
// app's rules. The request is a function because the ids it names exist only once a World has been
// built.
struct RulesCase {
    std::string name;
    std::function<backend::Answer(World&)> request;
    Expected plain, app;
};

std::vector<RulesCase> rulesCases() {
    const Expected passes{};
    const Expected refused{errc::kOperationForbidden, "", {}};
    // An empty id makes a record, any other changes that one. The cases capture this helper by
    // value, as they run long after this function has returned.
    auto save = [](World& w, const std::string& who, const std::string& cls, const std::string& id, const Json& changes) {
        Json body{{"className", cls}, {"changes", changes}};
        if (!id.empty()) body["objectId"] = id;
        return w.as(who, "records.save", body);
    };
    return {
        {"a class the app declares, before the operator made it",
         [=](World& w) {
             // World makes three classes and TQComment is not among them, so the plain service
             // refuses the save, while the app's server code brings the class with it.
             return save(w, "bob", "TQComment", "",
                         {{"commentContent", "hi"}, {"commentCreator", w.user("bob")}, {"activity", pointer("TQActivity", w.post)}});
         },
         refused, passes},
        {"a post in another user's name",
         [=](World& w) { return save(w, "bob", "TQActivity", "", {{"activityContent", "x"}, {"creator", w.user("alice")}}); },
         passes, refused},
        {"a new post's counter as the client sets it",
         [=](World& w) { return save(w, "bob", "TQActivity", "", {{"creator", w.user("bob")}, {"likeNum", 99}}); },
         {0, "likeNum", 99}, {0, "likeNum", 0}},
        {"the maker's copies as the client sends them",
         [=](World& w) { return save(w, "bob", "TQActivity", "", {{"creator", w.user("bob")}, {"creatorNickname", "冒充"}}); },
         {0, "creatorNickname", "冒充"}, {0, "creatorNickname", "bob"}},
        {"a list of likes holding a text",
         [=](World& w) { return save(w, "bob", "TQActivity", "", {{"creator", w.user("bob")}, {"likes", {"x"}}}); },
         passes, refused},
        {"another user's post rewritten",
         [=](World& w) { return save(w, "bob", "TQActivity", w.post, {{"activityContent", "bob's"}}); },
         {0, "activityContent", "bob's"}, refused},
        {"another user's post deleted",
         [](World& w) {
             // Deletion takes a list of objects, here with one entry; Json::array keeps it a list.
             // No field is expected in the answer, so the code alone is compared.
             return w.as("bob", "records.delete", {{"objects", Json::array({{{"className", "TQActivity"}, {"objectId", w.post}}})}});
         },
         passes, refused},
        {"an effect no card of the catalogue gives",
         [=](World& w) { return save(w, "bob", "TQSkillProperty", w.effects, {{"userTitle", "随便"}}); },
         {0, "userTitle", "随便"}, refused},
        {"another user's record of a class of the operator's",
         [=](World& w) { return save(w, "bob", "Note", w.note, {{"text", "bob's"}}); },
         {0, "text", "bob's"}, {0, "text", "bob's"}},
        {"the catalogue read before sign-in",
         [](World& w) { return w.as("", "records.find", {{"className", "TQConfig_Card"}}); },
         {errc::kSessionMissing, "", {}}, passes},
        {"a device's push to one user's installations",
         [](World& w) {
             // Bob's device aims at Alice's installations by their owner. The plain service
             // refuses a push that comes from a device, and the app's rules let it through.
             return w.as("bob", "push.send", {{"where", {{"owner", w.user("alice")}}}, {"data", {{"alert", "hi"}, {"badge", "Increment"}}}});
         },
         refused, passes},
    };
}

// The parameter pairs a case with whether the app's server code is registered.
class ServerCodeTest : public testenv::Test, public ::testing::WithParamInterface<std::tuple<RulesCase, bool>> {};

TEST_P(ServerCodeTest, PlainOrApp) {
    const RulesCase& c = std::get<0>(GetParam());
    const bool withApp = std::get<1>(GetParam());
    // Built anew for each test, so that a post rewritten or deleted in one case is there again for
    // the next.
    World world(fnd::paths::join(env.root(), "service.sqlite"), withApp);
    auto answer = c.request(world);
    const Expected& expected = withApp ? c.app : c.plain;
    // Stops here when the code differs, as the record's field says nothing then.
    ASSERT_EQ(answer.code, expected.code) << answer.message;
    if (!expected.key.empty()) {
        // A field missing from the record reads as null and fails the comparison. For the counter
        // sent as 99, the plain service must answer 99 and the app 0.
        EXPECT_EQ(answer.body["record"].value(expected.key, Json()), expected.value);
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<RulesCase, bool>>& info) {
    // Each case runs twice, so the ending keeps the two names apart; gtest needs names that are
    // unique within the suite.
    return testenv::caseName(info.index, std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_app" : "_plain");
}

// Bool gives false and true, so the eleven cases make twenty-two tests.
INSTANTIATE_TEST_SUITE_P(Rules, ServerCodeTest, ::testing::Combine(::testing::ValuesIn(rulesCases()), ::testing::Bool()),
                         caseName);

}  // namespace

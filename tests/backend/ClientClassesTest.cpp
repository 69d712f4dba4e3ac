// Devices write only the classes the store has, over the network: a save into a class the
// store lacks (a new name, another spelling of an existing one, or named only through a
// pointer or an include) is refused with nothing stored and no class made, while the operator
// still makes classes and every class the app writes is there on a fresh store and on an
// older one.
#include <functional>
#include <optional>
#include <set>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/foundation/Paths.h"
#include "servercode/AppServerCode.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

// Every table of the store: a class is a table of its own.
std::set<std::string> tablesOf(backend::Service& service) {
    // Held for the whole read, since the statement below steps on the service's own database
    // connection.
    std::lock_guard lock(service.lock());
    std::set<std::string> out;
    // SQLite's catalogue lists the tables of the classes together with the service's own ones, so
    // comparing two results catches a new table under whatever name it was made.
    auto stmt = service.db().prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (stmt.step()) out.insert(stmt.columnText(0));
    return out;
}

// The objectIds a case needs. The cases are built without a store, so SetUp fills these in and the
// test hands them to the case's body function.
struct Ids {
    std::string user, post;
};

struct ClassCase {
    // Becomes part of the test's name through caseName.
    std::string name;
    std::string kind;
    // A function and not a ready body, because the user and post ids exist only after SetUp has
    // signed up and saved.
    std::function<Json(const Ids&)> body;
    std::optional<int64_t> code;  // the refusal; none: whatever the answer, no class is made
};

// The body of a records.save without an objectId, which asks for a new record.
Json save(const std::string& className, Json changes) {
    return Json{{"className", className}, {"changes", std::move(changes)}};
}
// A valid post by the given user. Fields in extra are laid over the two defaults, so {"channel":
// ...} gives a post of three fields, while an extra "creator" would replace the default one.
Json post(const Ids& i, Json extra = Json::object()) {
    Json changes{{"creator", pointer("_User", i.user)}, {"activityContent", "hi"}};
    changes.update(extra);
    return changes;
}

// Three groups of cases. A well-formed name the store lacks, such as Junk0001 or TQActivity2, gets
// the forbidden code. A name that differs from a known class only in case, or holds a quote, gets
// the bad-name code. Requests that merely mention an unknown class carry no code, as they may be
// answered either way. Case matters because SQLite compares table names without it: tqactivity and
// TQActivity would meet in one table.
std::vector<ClassCase> classCases() {
    const int64_t forbidden = errc::kOperationForbidden, badName = errc::kInvalidClassName;
    return {
        {"a new class", "records.save", [](const Ids& i) { return save("Junk0001", {{"owner", pointer("_User", i.user)}}); }, forbidden},
        {"a new class, empty", "records.save", [](const Ids&) { return save("Junk0002", Json::object()); }, forbidden},
        {"a new class with an id", "records.save",
         [](const Ids&) { return Json{{"className", "Junk0003"}, {"objectId", "abc"}, {"changes", {{"a", 1}}}}; }, forbidden},
        {"a new class, a spelling of a counted one", "records.save", [](const Ids& i) { return save("TQActivity2", post(i)); },
         forbidden},
        {"a post class in lower case", "records.save", [](const Ids& i) { return save("tqactivity", post(i)); }, badName},
        {"a post class in upper case", "records.save", [](const Ids& i) { return save("TQACTIVITY", post(i)); }, badName},
        {"an update of a post in other case", "records.save",
         [](const Ids& i) { return Json{{"className", "TqActivity"}, {"objectId", i.post}, {"changes", {{"activityContent", "x"}}}}; },
         badName},
        {"the installations in other case", "records.save", [](const Ids&) { return save("_installation", {{"badge", 0}}); }, badName},
        {"a class name with a quote", "records.save", [](const Ids&) { return save("Junk\"; DROP", {{"a", 1}}); }, badName},
        {"a pointer to an unknown class", "records.save",
         [](const Ids& i) { return save("TQActivity", post(i, {{"channel", pointer("Junk0004", "x")}})); }, std::nullopt},
        {"a list of pointers to unknown classes", "records.save",
         [](const Ids& i) {
             // Two unknown names inside a list, one of them in lower case, so neither the nesting
             // nor the spelling may lead to a new table.
             return save("TQActivity", post(i, {{"extra", Json::array({pointer("Junk0005", "x"), pointer("junk0006", "y")})}}));
         },
         std::nullopt},
        {"an include of an unknown class", "records.find",
         [](const Ids&) { return Json{{"className", "TQActivity"}, {"include", Json::array({"junk", "junk.more"})}}; }, std::nullopt},
        {"a find in an unknown class", "records.find", [](const Ids&) { return Json{{"className", "Junk0007"}}; }, std::nullopt},
        {"a delete in an unknown class", "records.delete",
         [](const Ids&) { return Json{{"objects", Json::array({{{"className", "Junk0008"}, {"objectId", "x"}}})}}; }, std::nullopt},
    };
}

class ClientClassesTest : public ServedTest, public ::testing::WithParamInterface<ClassCase> {
protected:
    // The base class goes first, because remote() needs the server to be running. The sign-up then
    // gives the user id that the post's creator pointer is built from.
    void SetUp() override {
        ServedTest::SetUp();
        mallory = remote("mallory");
        ids.user = signUp(mallory, "mallory")->objectId();
        // A real post by the same user, so the update case aims at a record that exists and that
        // the sender made. What is left to refuse there is the spelling of the class.
        auto made = mallory->send(mallory->makeRequest("records.save", save("TQActivity", post(ids))));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs with an
        // empty post id.
        ASSERT_TRUE(made.ok()) << made.message;
        ids.post = made.body["record"].value("objectId", "");
    }
    std::shared_ptr<backend::Client> mallory;
    Ids ids;
};

// Takes the table names and the stored data, sends one request and compares. The table names must
// match in each case; the data must match only where a refusal is expected, since an accepted
// save, such as a post with a pointer to an unknown class, may rightly store its record.
TEST_P(ClientClassesTest, NoDeviceMakesOne) {
    const ClassCase& c = GetParam();
    // Both baselines come after SetUp, so the sign-up and the first post are already in them and
    // do not count as changes.
    const auto tables = tablesOf(*service());
    const auto before = databaseSnapshot(*service());
    auto answer = mallory->send(mallory->makeRequest(c.kind, c.body(ids)));
    if (c.code) {
        EXPECT_EQ(answer.code, *c.code) << answer.message;
        EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused save stored something";
        // The forbidden refusal must also mention the operator in its text, so that whoever reads
        // it learns who can make the class. The bad-name refusal has no such demand.
        if (*c.code == errc::kOperationForbidden) {
            EXPECT_NE(answer.message.find("operator"), std::string::npos) << answer.message;
        }
    }
    EXPECT_EQ(tablesOf(*service()), tables) << "a device made a class";
}

// One test for each entry of classCases(). The index goes into the name beside the case's own
// text.
INSTANTIATE_TEST_SUITE_P(Forms, ClientClassesTest, ::testing::ValuesIn(classCases()),
                         [](const ::testing::TestParamInfo<ClassCase>& info) { return testenv::caseName(info.index, info.param.name); });

// The app's own writes, each class it writes, on the store as it comes; the operator may add
// a class, which devices then write.
class AppClassesTest : public ServedTest {
protected:
    // Each class the app writes, saved as the app saves it.
    void appWrites(const std::shared_ptr<backend::Client>& device, const std::string& tag) {
        // The tag keeps user names apart when one test calls this twice on the same store, as with
        // user-served and user-local.
        auto user = signUp(device, "user-" + tag);
        // This goes through the SDK's installation object, which covers the _Installation class;
        // the later saves send their requests directly.
        auto installation = backend::PushInstallation::currentInstallation(device);
        installation->set("owner", user);
        auto saved = installation->save();
        ASSERT_TRUE(saved.ok()) << saved.error->description;
        const Json me = pointer("_User", user->objectId());
        // Saves a new record and returns its id, or an empty string when the answer has none.
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a lambda
        // that returns one.
        auto made = [&](const std::string& className, Json changes) {
            auto answer = device->send(device->makeRequest("records.save", save(className, std::move(changes))));
            EXPECT_TRUE(answer.ok()) << className << ": " << answer.message;
            return answer.body["record"].value("objectId", "");
        };
        // Saved with no fields at all: an empty save must work for a known class, just as it must
        // fail for an unknown one. The id is needed for the pointer in the next request.
        const std::string effects = made("TQSkillProperty", Json::object());
        // An update and not a new record, as the objectId is given. The user writes to his own
        // _User record with his own session.
        auto own = device->send(device->makeRequest(
            "records.save",
            {{"className", "_User"}, {"objectId", user->objectId()}, {"changes", {{"skillProperty", pointer("TQSkillProperty", effects)}}}}));
        EXPECT_TRUE(own.ok()) << own.message;
        // The order from here on follows the pointers: the post names the channel and the comment
        // names the post, so each needs the id returned before it.
        const std::string channel = made("TQChannel", {{"channelName", "c-" + tag}, {"creator", me}, {"channelContentSum", 0}});
        const std::string post = made("TQActivity", {{"creator", me}, {"activityContent", "hi"}, {"likes", Json::array()},
                                                     {"comments", Json::array()}, {"channel", pointer("TQChannel", channel)}});
        made("TQComment", {{"commentCreator", me}, {"activity", pointer("TQActivity", post)}, {"commentContent", "ok"}});
    }
};

// Equal table sets before and after mean that each class was there from the start and that no save
// made one on the way.
TEST_F(AppClassesTest, EveryClassTheAppWritesIsThereOnAFreshStore) {
    const auto tables = tablesOf(*service());
    appWrites(remote("served"), "served");
    // The same writes once more from a client made by device() instead of remote(), on the same
    // store, so both ways in are covered by the one comparison below.
    appWrites(device("in-process"), "local");
    EXPECT_EQ(tablesOf(*service()), tables);
}

// The same device request is sent twice with one operator save in between: refused first, accepted
// afterwards. Nothing else changes, so the operator's save must be what opened the class.
TEST_F(AppClassesTest, TheOperatorMakesAClassDevicesThenWriteIt) {
    auto device = remote("phone");
    signUp(device, "alice");
    // Returns the bare code, where 0 means success, so that the refusal and the acceptance can be
    // compared in the same way.
    auto write = [&] {
        return device->send(device->makeRequest("records.save", save("TQNote", {{"text", "hi"}}))).code;
    };
    EXPECT_EQ(write(), errc::kOperationForbidden);
    // Goes straight to the service as the operator. Saving a record is enough to make the class;
    // there is no separate request for it.
    ASSERT_TRUE(service()->handleAsOperator("records.save", save("TQNote", {{"text", "the operator's"}})).ok());
    EXPECT_EQ(write(), 0);
}

// A store made before some of the app's classes existed gains them when opened again.
TEST_F(AppClassesTest, AnOlderStoreGainsTheAppsClassesWhenOpened) {
    // A file of its own, apart from the store the fixture has open.
    auto path = fnd::paths::join(env.root(), "older-classes.sqlite");
    auto config = backend::serviceConfigFromSettings(path);
    // The same config serves both openings, so the classes are asked for in the same way before
    // and after the tables are dropped.
    config.serverCode = servercode::appServerCode();
    config.seedDir.clear();
    {
        // The block ends the first service before the second one opens the same file.
        auto [svc, error] = backend::Service::open(config);
        ASSERT_FALSE(error);
        // Declared after svc and therefore destroyed before it, so the lock is released while the
        // service still exists.
        std::lock_guard lock(svc->lock());
        // A class lives in a table with the prefix c_, so dropping two of them leaves a store like
        // one made before those classes. exec returns an error or nothing, hence the ASSERT_FALSE.
        ASSERT_FALSE(svc->db().exec("DROP TABLE \"c_TQComment\"; DROP TABLE \"c_TQSkillProperty\""));
    }
    auto [svc, error] = backend::Service::open(config);
    ASSERT_FALSE(error);
    // A fatal check here ends the test, so the second class is looked at only when the first is
    // back.
    ASSERT_TRUE(svc->records().hasClass("TQComment"));
    ASSERT_TRUE(svc->records().hasClass("TQSkillProperty"));
}

}  // namespace
}  // namespace backendtest

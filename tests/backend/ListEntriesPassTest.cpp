// A store written before lists had to hold what the app puts there: a user's posts list of
// long texts makes every page including him too large to answer. Once per store, every such
// list keeps only the entries of its kind, in order, the post's counters follow, the records'
// dates stay, and the page answers again.
#include <string>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Paths.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;

class ListEntriesPassTest : public BackendTest {};

TEST_F(ListEntriesPassTest, AnOlderStoresListsKeepTheirKindOnly) {
    auto config = backend::serviceConfigFromSettings(fnd::paths::join(env.root(), "older-lists.sqlite"));
    config.serverCode = servercode::appServerCode();
    config.seedDir.clear();
    config.answers.maxAnswerBytes = size_t(2) << 20;
    const std::string big(60 * 1024, 'x');
    std::string user, post, channel;
    double userUpdated = 0, postUpdated = 0;
    const Json page{{"className", "TQActivity"}, {"include", Json::array({"likes", "creator"})}};
    {
        auto [svc, error] = backend::Service::open(config);
        ASSERT_FALSE(error) << error->description;
        {
            std::lock_guard lock(svc->lock());
            auto& records = svc->records();
            channel = records.create("TQChannel", Json{{"channelName", "c"}}, svc->now()).value.objectId;
            Json texts = Json::array();
            for (int i = 0; i < 100; ++i) texts.push_back(big);
            texts.push_back(pointer("TQActivity", "kept000001"));
            auto u = records.create("_User",
                                    Json{{"username", "m"}, {"activityArray", texts},
                                         {"followChannels", Json::array({pointer("TQChannel", channel), pointer("TQChannel", big),
                                                                         pointer("TQComment", channel)})},
                                         {"convArray", Json::array({"conv000001", 5, big})}},
                                    svc->now());
            ASSERT_FALSE(u.error);
            user = u.value.objectId;
            userUpdated = u.value.updatedAt;
            auto p = records.create("TQActivity",
                                    Json{{"creator", pointer("_User", user)}, {"isDel", 0},
                                         {"likes", Json::array({"junk", pointer("_User", user), pointer("TQComment", user)})},
                                         {"comments", "not a list"}, {"likeNum", 3}, {"hotNum", 3}},
                                    svc->now());
            ASSERT_FALSE(p.error);
            post = p.value.objectId;
            postUpdated = p.value.updatedAt;
        }
        // As the store stands, a page showing the post cannot be answered.
        EXPECT_EQ(svc->handleAsOperator("records.find", page).code, backend::errc::kObjectTooLarge);
        {
            std::lock_guard lock(svc->lock());
            ASSERT_FALSE(svc->db().exec("DELETE FROM meta WHERE key = 'list_entries_cleaned'"));
        }
        // Stopped without the lock: its queued checkpoint takes it.
        svc->stop();
    }
    auto [svc, error] = backend::Service::open(config);
    ASSERT_FALSE(error) << error->description;
    auto answer = svc->handleAsOperator("records.find", page);
    ASSERT_EQ(answer.code, 0) << answer.message;
    auto fetch = [&](const std::string& className, const std::string& id) {
        return svc->handleAsOperator("records.fetch", {{"className", className}, {"objectId", id}}).body["record"];
    };
    const Json u = fetch("_User", user), p = fetch("TQActivity", post);
    EXPECT_EQ(u["activityArray"], Json::array({pointer("TQActivity", "kept000001")}));
    EXPECT_EQ(u["followChannels"], Json::array({pointer("TQChannel", channel)}));
    EXPECT_EQ(u["convArray"], Json::array({"conv000001"}));
    EXPECT_EQ(p["likes"], Json::array({pointer("_User", user)}));
    EXPECT_FALSE(p.contains("comments"));
    EXPECT_EQ(p["likeNum"], 1);
    EXPECT_EQ(p["hotNum"], 1);
    EXPECT_EQ(u["updatedAt"].get<double>(), userUpdated);
    EXPECT_EQ(p["updatedAt"].get<double>(), postUpdated);
    {
        std::lock_guard lock(svc->lock());
        auto done = svc->db().prepare("SELECT 1 FROM meta WHERE key = 'list_entries_cleaned'");
        EXPECT_TRUE(done.step());
    }
    svc->stop();
}

}  // namespace
}  // namespace backendtest

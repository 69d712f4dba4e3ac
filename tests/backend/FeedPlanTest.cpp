// Every activity list the app asks for (the feed with each mix of its gender, appearance and
// city conditions, the live list, a channel's pages in each order) reads its page through an
// index that takes all its conditions and gives its order: no scan, no sort of the matches.
#include <sqlite3.h>

#include "platform/backend/service/records/RecordArrays.h"
#include "platform/backend/service/records/RecordPlan.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/OldStoreLayout.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;

struct PlanCase {
    std::string name;
    Json where;
    std::vector<std::string> order;
};

// The feed: isDel = 0 always; gender, appearance and city each present or not.
std::vector<PlanCase> planCases() {
    std::vector<PlanCase> out;
    for (int mask = 0; mask < 8; ++mask) {
        Json where{{"isDel", 0}};
        std::string name = "feed";
        if (mask & 1) where["creatorGender"] = 1, name += "_gender";
        if (mask & 2) where["isSpecial"] = 0, name += "_appearance";
        if (mask & 4) where["creatorLocation"] = "北京", name += "_city";
        out.push_back({name, where, {"-createdAt"}});
    }
    Json channel{{"channel", pointer("TQChannel", "ch1")}, {"isDel", 0}};
    out.push_back({"channel_newest", channel, {"-createdAt"}});
    out.push_back({"channel_hottest", channel, {"-hotNum"}});
    out.push_back({"channel_stored_order", channel, {}});
    return out;
}

size_t equalities(const Json& where) { return where.size(); }

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class FeedPlanTest : public BackendTest, public ::testing::WithParamInterface<PlanCase> {
protected:
    // The plan as find() runs it, checked: one search through an index using every condition.
    static void expectIndexedPage(backend::Database& db, const PlanCase& c) {
        backend::QuerySpec q;
        q.className = "TQActivity";
        q.where = c.where;
        q.order = c.order;
        q.limit = 5;
        q.skip = 9995;
        auto plan = backend::recordplan::queryPlan(db, *servercode::appSchema(), q);
        ASSERT_FALSE(plan.error) << plan.error->description;
        ASSERT_EQ(plan.value.size(), 1u) << ::testing::PrintToString(plan.value);
        const std::string& step = plan.value.front();
        EXPECT_TRUE(step.starts_with("SEARCH")) << step;
        EXPECT_EQ(step.find("TEMP B-TREE"), std::string::npos) << step;
        EXPECT_EQ(count(step, "=?"), equalities(c.where)) << step;
    }
};

TEST_P(FeedPlanTest, PageReadsOneIndex) {
    auto svc = service();
    std::lock_guard lock(svc->lock());
    expectIndexedPage(svc->db(), GetParam());
}

// A store written before these indexes existed gains them when the service opens it.
TEST_P(FeedPlanTest, OldStoreGainsIndex) {
    auto path = fnd::paths::join(env.root(), "older.sqlite");
    auto config = backend::serviceConfigFromSettings(path);
    config.serverCode = servercode::appServerCode();
    config.seedDir.clear();
    {
        auto [svc, error] = backend::Service::open(config);
        ASSERT_FALSE(error);
        std::lock_guard lock(svc->lock());
        // A store made when activities had their first nine indexes only.
        for (int n = 9; n < 32; ++n) svc->db().exec("DROP INDEX IF EXISTS \"x_TQActivity_" + std::to_string(n) + "\"");
        svc->stop();
    }
    auto [svc, error] = backend::Service::open(config);
    ASSERT_FALSE(error);
    {
        std::lock_guard lock(svc->lock());
        expectIndexedPage(svc->db(), GetParam());
    }
    svc->stop();
}

// A store of the older layout (indexes over the document) reads through the column indexes
// once the service has opened it.
TEST_P(FeedPlanTest, OldLayoutReadsIndex) {
    auto path = fnd::paths::join(env.root(), "older-layout.sqlite");
    auto config = backend::serviceConfigFromSettings(path);
    config.serverCode = servercode::appServerCode();
    config.seedDir.clear();
    {
        auto [svc, error] = backend::Service::open(config);
        ASSERT_FALSE(error);
        svc->stop();
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(toOldLayout(db, "TQActivity"), "");
        sqlite3_close(db);
    }
    auto [svc, error] = backend::Service::open(config);
    ASSERT_FALSE(error);
    {
        std::lock_guard lock(svc->lock());
        expectIndexedPage(svc->db(), GetParam());
    }
    svc->stop();
}

int64_t indexesNamed(backend::Database& db, const std::string& name) {
    auto stmt = db.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?");
    stmt.bind(1, name);
    return stmt.step() ? stmt.columnInt(0) : -1;
}

// Activities were once indexed on their date alone too, as every class is. A store written so
// loses that index when the service opens it (the feed indexes give every list's order), keeps
// it on the other classes, and every list still reads one index.
class FeedDateIndexTest : public FeedPlanTest {};

TEST_F(FeedDateIndexTest, ActivitiesDateIndexGoesFromAnOlderStore) {
    auto path = fnd::paths::join(env.root(), "dated.sqlite");
    auto config = backend::serviceConfigFromSettings(path);
    config.serverCode = servercode::appServerCode();
    config.seedDir.clear();
    {
        auto [svc, error] = backend::Service::open(config);
        ASSERT_FALSE(error);
        std::lock_guard lock(svc->lock());
        EXPECT_EQ(indexesNamed(svc->db(), "i_TQActivity_createdAt"), 0);
        ASSERT_FALSE(svc->db().exec("CREATE INDEX \"i_TQActivity_createdAt\" ON \"c_TQActivity\" (createdAt)"));
        svc->stop();
    }
    auto [svc, error] = backend::Service::open(config);
    ASSERT_FALSE(error);
    {
        std::lock_guard lock(svc->lock());
        EXPECT_EQ(indexesNamed(svc->db(), "i_TQActivity_createdAt"), 0);
        EXPECT_EQ(indexesNamed(svc->db(), "i_TQChannel_createdAt"), 1);
        EXPECT_EQ(indexesNamed(svc->db(), "i_TQComment_createdAt"), 1);
        for (const auto& c : planCases()) {
            SCOPED_TRACE(c.name);
            expectIndexedPage(svc->db(), c);
        }
    }
    svc->stop();
}

// A channel's count of posts, made again with every post into it (RecordCounters), reads the
// range of one index that holds that channel's posts, in a store of many posts in many channels.
class ChannelCountPlanTest : public BackendTest {};

TEST_F(ChannelCountPlanTest, CountReadsOneIndexRange) {
    auto svc = service();
    std::lock_guard lock(svc->lock());
    auto& db = svc->db();
    {
        backend::Transaction tx(db);
        for (int i = 0; i < 20000; ++i) {
            Json fields{{"isDel", i % 10 == 0 ? 1 : 0}, {"creatorGender", i % 2}, {"hotNum", i % 50},
                        {"channel", pointer("TQChannel", "ch" + std::to_string(i % 200))}};
            ASSERT_FALSE(svc->records().create("TQActivity", fields, 1000.0 + i).error);
        }
        ASSERT_FALSE(tx.commit());
    }
    ASSERT_FALSE(db.exec("ANALYZE"));
    backend::QuerySpec posts;
    posts.className = "TQActivity";
    posts.where = Json{{"channel", pointer("TQChannel", "ch7")}};
    backend::recordplan::SelectTexts texts{servercode::appSchema()};
    auto [counted, error] = texts.count(posts, {}, backend::recordcolumns::present(db, *servercode::appSchema(), "TQActivity"),
                                        backend::recordarrays::present(db, *servercode::appSchema(), "TQActivity"));
    ASSERT_FALSE(error);
    auto stmt = db.prepare("EXPLAIN QUERY PLAN " + counted.sql);
    ASSERT_TRUE(stmt.valid()) << db.lastError();
    stmt.bindAll(counted.params);
    std::vector<std::string> plan;
    while (stmt.step()) plan.push_back(stmt.columnText(3));
    ASSERT_EQ(plan.size(), 1u) << ::testing::PrintToString(plan);
    EXPECT_TRUE(plan[0].starts_with("SEARCH")) << plan[0];
    EXPECT_NE(plan[0].find("COVERING INDEX"), std::string::npos) << plan[0];
    EXPECT_EQ(count(plan[0], "=?"), 1u) << plan[0];
    auto n = svc->records().count(posts);
    ASSERT_FALSE(n.error);
    EXPECT_EQ(n.value, 100);
}

INSTANTIATE_TEST_SUITE_P(Lists, FeedPlanTest, ::testing::ValuesIn(planCases()),
                         [](const auto& info) { return testenv::caseName(info.index, info.param.name); });

}  // namespace
}  // namespace backendtest

// The feed query (5 newest live activities with the gender, appearance and city conditions,
// skip n×5) over 100k stored activities: through the SDK against the same statement written
// by hand on the same database.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string_view>

#include "platform/backend/Backend.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

namespace {

constexpr int kActivities = 100000;
constexpr int kPages = 20;
const char* kCities[] = {"北京", "上海", "广州", "深圳", "杭州", "成都", "武汉", "西安", "南京", "重庆",
                         "天津", "苏州", "长沙", "郑州", "青岛", "沈阳", "大连", "厦门", "昆明", "合肥"};

struct World {
    std::string root;
    std::shared_ptr<backend::Client> client;
    sqlite3* raw = nullptr;
    sqlite3_stmt* handWritten = nullptr;

    World() {
        root = (std::filesystem::temp_directory_path() / ("feed-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(root);
        fnd::RunLoop::main().adoptCurrentThread();
        auto settings = fnd::Settings::shared();
        settings->set("app_home", root + "/home");
        settings->set("data_folder", root + "/data");
        settings->set("keychain_folder", root + "/keychain");
        auto service = backend::embeddedService();
        fill(*service);
        client = backend::makeEmbeddedClient("BenchClient.json");
        auto user = backend::BackendUser::user(client);
        user->setUsername("reader");
        user->setPassword("reader-password");
        if (!user->signUp().ok()) std::abort();

        sqlite3_open_v2(service->config().databasePath.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        const char* sql =
            "SELECT id, createdAt, updatedAt, doc FROM \"c_TQActivity\" WHERE json_extract(doc, '$.isDel') = ? "
            "AND json_extract(doc, '$.creatorGender') = ? AND json_extract(doc, '$.isSpecial') = ? "
            "AND json_extract(doc, '$.creatorLocation') = ? ORDER BY createdAt DESC LIMIT 5 OFFSET ?";
        if (sqlite3_prepare_v2(raw, sql, -1, &handWritten, nullptr) != SQLITE_OK) std::abort();
    }

    ~World() {
        sqlite3_finalize(handWritten);
        sqlite3_close(raw);
        client.reset();
        std::filesystem::remove_all(root);
    }

    static void fill(backend::Service& service) {
        std::lock_guard lock(service.lock());
        backend::Transaction tx(service.db());
        std::mt19937 random(42);
        double start = 1449993600.0 - kActivities * 60.0;
        for (int i = 0; i < kActivities; ++i) {
            backend::Json doc{
                {"creator", {{"__type", "Pointer"}, {"className", "_User"}, {"objectId", "u" + std::to_string(random() % 1000)}}},
                {"activityContent", "今天天气不错，出去走走 #" + std::to_string(i)},
                {"isDel", random() % 10 == 0 ? 1 : 0},
                {"imageType", int(random() % 8) + 1},
                {"isSpecial", random() % 5 == 0 ? 1 : 0},
                {"creatorCardNo", int(random() % 24) + 1},
                {"creatorCardNumber", "0042"},
                {"creatorGender", int(random() % 2)},
                {"creatorLocation", kCities[random() % 20]},
                {"creatorNickname", "用户" + std::to_string(i % 1000)},
                {"likes", backend::Json::array()},
                {"comments", backend::Json::array()},
                {"commentNum", 0},
                {"likeNum", 0},
                {"hotNum", 0}};
            if (service.records().create("TQActivity", doc, start + i * 60.0).error) std::abort();
        }
        if (tx.commit()) std::abort();
        service.db().exec("ANALYZE");
    }
};

World& world() {
    static World w;
    return w;
}

// Page n of the feed (live activities by women in 北京, not special), as both SDK paths ask it.
backend::BackendQuery feedQuery(World& w, int page) {
    backend::BackendQuery q("TQActivity", w.client);
    q.whereKeyEqualTo("creatorGender", 1);
    q.whereKeyEqualTo("isSpecial", 0);
    q.whereKeyEqualTo("creatorLocation", "北京");
    q.whereKeyEqualTo("isDel", 0);
    q.orderByDescending("createdAt");
    q.setLimit(5);
    q.setSkip((page % kPages) * 5);
    return q;
}

// The same page bound on the hand-written statement.
sqlite3_stmt* bindHandWritten(World& w, int page) {
    constexpr std::string_view city = "北京";
    sqlite3_stmt* s = w.handWritten;
    sqlite3_bind_int64(s, 1, 0);
    sqlite3_bind_int64(s, 2, 1);
    sqlite3_bind_int64(s, 3, 0);
    sqlite3_bind_text(s, 4, city.data(), int(city.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 5, (page % kPages) * 5);
    return s;
}

// Steps through the bound page, handing each row to `readRow`; answers the number of rows.
template <class ReadRow>
int stepHandWritten(World& w, int page, ReadRow readRow) {
    sqlite3_stmt* s = bindHandWritten(w, page);
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        readRow(s);
        ++rows;
    }
    sqlite3_reset(s);
    return rows;
}

void BM_FeedThroughSdk(benchmark::State& state) {
    auto& w = world();
    int page = 0;
    for (auto _ : state) {
        backend::BackendQuery q = feedQuery(w, page++);
        auto found = q.findObjects();
        if (found.error || found.value.size() != 5) state.SkipWithError("feed query failed");
        benchmark::DoNotOptimize(found);
    }
}

void BM_FeedThroughSdkWithIncludes(benchmark::State& state) {
    auto& w = world();
    int page = 0;
    for (auto _ : state) {
        backend::BackendQuery q = feedQuery(w, page++);
        for (auto key : {"likes", "creator", "comments", "comments.commentCreator", "comments.toUser", "channel"}) q.includeKey(key);
        auto found = q.findObjects();
        if (found.error || found.value.size() != 5) state.SkipWithError("feed query failed");
        benchmark::DoNotOptimize(found);
    }
}

// The service's part alone: the request as the SDK sends it, answered in this thread.
void BM_FeedServiceOnly(benchmark::State& state) {
    auto& w = world();
    auto service = backend::embeddedService();
    int page = 0;
    for (auto _ : state) {
        backend::BackendQuery q = feedQuery(w, page++);
        auto answer = service->handle(w.client->makeRequest("records.find", q.toJson()));
        if (!answer.ok()) state.SkipWithError("feed query failed");
        benchmark::DoNotOptimize(answer);
    }
}

// The same statement by hand, reading each row and parsing its document (what any reader of
// the records has to do).
void BM_FeedHandWrittenSql(benchmark::State& state) {
    auto& w = world();
    int page = 0;
    for (auto _ : state) {
        int rows = stepHandWritten(w, page++, [](sqlite3_stmt* s) {
            auto doc = nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
            benchmark::DoNotOptimize(doc);
        });
        if (rows != 5) state.SkipWithError("hand-written query failed");
    }
}

// The bare statement: rows stepped, documents not parsed.
void BM_FeedHandWrittenSqlRowsOnly(benchmark::State& state) {
    auto& w = world();
    int page = 0;
    for (auto _ : state) {
        int rows = stepHandWritten(w, page++, [](sqlite3_stmt* s) { benchmark::DoNotOptimize(sqlite3_column_text(s, 3)); });
        if (rows != 5) state.SkipWithError("hand-written query failed");
    }
}

BENCHMARK(BM_FeedHandWrittenSqlRowsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedHandWrittenSql)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedServiceOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedThroughSdk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedThroughSdkWithIncludes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The feed query (5 newest live activities with the gender, appearance and city conditions,
// skip n×5) over 100k stored activities: through the SDK against the same statement written
// by hand on the same database. Beside it, what grows with the data: a deep feed page with the
// gender condition alone over 1M activities, the like toggle of an activity with 0 / 100 /
// 1000 / 10k likes, and a feed page of 5 with the app's includes whose activities carry that
// many likes each: answered by the service, written as served text, and decoded by the SDK.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <memory>
#include <random>
#include <string_view>
#include <thread>

#include "platform/backend/Backend.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/protocol/StoredJsonReader.h"
#include "platform/backend/service/InProcessTransport.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "servercode/AppServerCode.h"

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
        backend::setEmbeddedServerCode(servercode::appServerCode());
        auto service = backend::embeddedService();
        fill(*service);
        client = backend::makeEmbeddedClient("BenchClient.json");
        auto user = backend::BackendUser::user(client);
        user->setUsername("reader");
        user->setPassword("reader-password");
        if (!user->signUp().ok()) std::abort();

        sqlite3_open_v2(service->config().databasePath.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        const char* sql =
            "SELECT id, createdAt, updatedAt, doc FROM \"c_TQActivity\" WHERE \"f.isDel\" = ? "
            "AND \"f.creatorGender\" = ? AND \"f.isSpecial\" = ? "
            "AND \"f.creatorLocation\" = ? ORDER BY createdAt DESC LIMIT 5 OFFSET ?";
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

// The same, each document read by the reader the service uses for stored documents (the
// service's own share of the difference is what remains against this one).
void BM_FeedHandWrittenSqlStoredReader(benchmark::State& state) {
    auto& w = world();
    int page = 0;
    for (auto _ : state) {
        int rows = stepHandWritten(w, page++, [](sqlite3_stmt* s) {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
            auto doc = backend::readStoredJson(std::string_view(text, size_t(sqlite3_column_bytes(s, 3))));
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

// A service of its own on a file of its own (the large stores are not the embedded one).
std::shared_ptr<backend::Service> openService(const std::string& name) {
    auto config = backend::serviceConfigFromSettings(world().root + "/" + name + ".sqlite");
    config.seedDir.clear();
    config.serverCode = servercode::appServerCode();
    auto [service, error] = backend::Service::open(config);
    if (error) std::abort();
    return service;
}

// A request of the bench's device to `service`, as a user signed up there.
struct Caller {
    std::string sessionToken;
    std::string userId;
    explicit Caller(backend::Service& service) {
        auto made = service.handle(world().client->makeRequest(
            "users.signUp", {{"fields", {{"username", "bench"}, {"password", "bench-password"}}}}));
        if (!made.ok()) std::abort();
        sessionToken = made.body["sessionToken"];
        userId = made.body["record"]["objectId"];
    }
    backend::Request request(std::string kind, backend::Json body) const {
        auto r = world().client->makeRequest(std::move(kind), std::move(body));
        r.sessionToken = sessionToken;
        return r;
    }
};

// 1M activities, half by women, one in ten deleted.
struct MillionWorld {
    std::shared_ptr<backend::Service> service;
    std::unique_ptr<Caller> caller;
    MillionWorld() {
        service = openService("million");
        caller = std::make_unique<Caller>(*service);
        std::lock_guard lock(service->lock());
        backend::Transaction tx(service->db());
        std::mt19937 random(7);
        constexpr int kCount = 1000000;
        double start = 1449993600.0 - kCount * 60.0;
        for (int i = 0; i < kCount; ++i) {
            backend::Json doc{{"creator", {{"__type", "Pointer"}, {"className", "_User"}, {"objectId", "u" + std::to_string(random() % 1000)}}},
                              {"activityContent", "今天天气不错 #" + std::to_string(i)},
                              {"isDel", random() % 10 == 0 ? 1 : 0},
                              {"isSpecial", random() % 5 == 0 ? 1 : 0},
                              {"creatorGender", int(random() % 2)},
                              {"creatorLocation", kCities[random() % 20]},
                              {"likes", backend::Json::array()},
                              {"comments", backend::Json::array()},
                              {"likeNum", 0},
                              {"hotNum", 0}};
            if (service->records().create("TQActivity", doc, start + i * 60.0).error) std::abort();
        }
        if (tx.commit()) std::abort();
        service->db().exec("ANALYZE");
    }
    ~MillionWorld() { service->stop(); }
};

MillionWorld& millionWorld() {
    static MillionWorld w;
    return w;
}

// Page 1999 of the feed with the gender condition alone (the other two "all").
void BM_FeedGenderOnlyPage1999At1M(benchmark::State& state) {
    auto& w = millionWorld();
    auto& client = world().client;
    backend::BackendQuery q("TQActivity", client);
    q.whereKeyEqualTo("creatorGender", 1);
    q.whereKeyEqualTo("isDel", 0);
    q.orderByDescending("createdAt");
    q.setLimit(5);
    q.setSkip(1999 * 5);
    auto request = w.caller->request("records.find", q.toJson());
    for (auto _ : state) {
        auto answer = w.service->handle(request);
        if (!answer.ok() || answer.body["results"].size() != 5) state.SkipWithError(("feed query failed: " + answer.message).c_str());
        benchmark::DoNotOptimize(answer);
    }
}

backend::Json userPointer(int n) {
    return {{"__type", "Pointer"}, {"className", "_User"}, {"objectId", "liker" + std::to_string(n)}};
}

// Activities carrying 0, 100, 1000 or 10k likes (each a pointer to a user record of its own),
// with the app's includes: five per size, newest first, in a store of their own.
constexpr int kLikeSizes[] = {0, 100, 1000, 10000};
// The feed condition that picks the five activities of one size.
int genderOf(int likes) { return likes == 0 ? 0 : likes == 100 ? 1 : likes == 1000 ? 2 : 3; }

struct LikesWorld {
    std::shared_ptr<backend::Service> service;
    std::unique_ptr<Caller> caller;
    std::map<int, std::vector<std::string>> activities;  // likes → ids
    LikesWorld() {
        service = openService("likes");
        caller = std::make_unique<Caller>(*service);
        std::lock_guard lock(service->lock());
        backend::Transaction tx(service->db());
        for (int n = 0; n < 10000; ++n)
            if (service->records().create("_User", {{"username", "liker" + std::to_string(n)}, {"nickname", "用户" + std::to_string(n)},
                                                    {"gender", n % 2}, {"locationStr", "北京"}, {"cardNo", n % 24}},
                                          1449993600.0, "liker" + std::to_string(n)).error)
                std::abort();
        double at = 1449993600.0;
        for (int likes : kLikeSizes) {
            for (int i = 0; i < 5; ++i) {
                backend::Json list = backend::Json::array();
                for (int n = 0; n < likes; ++n) list.push_back(userPointer(n));
                backend::Json doc{{"creator", userPointer(i)}, {"activityContent", "likes " + std::to_string(likes)},
                                  {"isDel", 0}, {"isSpecial", 0}, {"creatorGender", genderOf(likes)},
                                  {"creatorLocation", "北京"}, {"likes", list}, {"comments", backend::Json::array()},
                                  {"likeNum", likes}, {"hotNum", likes}, {"commentNum", 0}};
                auto made = service->records().create("TQActivity", doc, at += 60);
                if (made.error) std::abort();
                activities[likes].push_back(made.value.objectId);
            }
        }
        if (tx.commit()) std::abort();
    }
    ~LikesWorld() { service->stop(); }
};

LikesWorld& likesWorld() {
    static LikesWorld w;
    return w;
}

// The like toggle of the activity page: add or remove one user in `likes`, likeNum and hotNum
// moved by one, as the SDK sends it; each iteration likes and the next unlikes. The liker is
// the caller (a user adds or removes only his own like).
void BM_LikeToggle(benchmark::State& state) {
    auto& w = likesWorld();
    const std::string id = w.activities[int(state.range(0))].front();
    const backend::Json user = {{"__type", "Pointer"}, {"className", "_User"}, {"objectId", w.caller->userId}};
    bool liked = false;
    for (auto _ : state) {
        backend::Json changes{{"likes", {{"__op", liked ? "Remove" : "AddUnique"}, {"objects", {user}}}},
                              {"likeNum", {{"__op", "Increment"}, {"amount", liked ? -1 : 1}}},
                              {"hotNum", {{"__op", "Increment"}, {"amount", liked ? -1 : 1}}}};
        auto answer = w.service->handle(
            w.caller->request("records.save", {{"className", "TQActivity"}, {"objectId", id}, {"changes", changes}}));
        if (!answer.ok()) state.SkipWithError(("like failed: " + answer.message).c_str());
        liked = !liked;
        benchmark::DoNotOptimize(answer);
    }
}

// The single writer's own work per write, the time between two writes of a group: the load
// bench's record writes as devices send them, a post and a like toggle on condition (the like
// taken back on the next toggle) in turn, on an activity with that many likes, back to back
// under the held write lock, committed every 16 as a group is. The posts are stored deleted, so
// that the other benchmarks' feed pages stay as they are.
void BM_GroupedWrites(benchmark::State& state) {
    auto& w = likesWorld();
    const std::string id = w.activities[int(state.range(0))].back();
    const backend::Json me = backend::Json::array({{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", w.caller->userId}}});
    auto likeToggle = [&](bool unlike) {
        const backend::Json step{{"__op", "Increment"}, {"amount", unlike ? -1 : 1}};
        const backend::Json holds{{"$all", me}};
        return w.caller->request(
            "records.save",
            {{"className", "TQActivity"}, {"objectId", id},
             {"changes", {{"likes", {{"__op", unlike ? "Remove" : "AddUnique"}, {"objects", me}}}, {"likeNum", step}, {"hotNum", step}}},
             {"where", {{"likes", unlike ? holds : backend::Json{{"$not", holds}}}}}});
    };
    const backend::Request post = w.caller->request(
        "records.save",
        {{"className", "TQActivity"}, {"changes", {{"creator", me[0]}, {"activityContent", "grouped"}, {"isDel", 1}}}});
    bool liked = false;
    int64_t n = 0;
    std::unique_lock lock(w.service->lock());
    auto group = std::make_unique<backend::Transaction>(w.service->db());
    for (auto _ : state) {
        auto answer = w.service->handle(n % 2 ? likeToggle(liked) : post);
        if (!answer.ok()) state.SkipWithError(("write failed: " + answer.message).c_str());
        if (n % 2) liked = !liked;
        if (++n % 16 == 0) {
            if (group->commit()) state.SkipWithError("commit failed");
            // Between groups, untimed, the lock is let go for a moment: a checkpoint waiting for it
            // starts the log over, as it does between the server's groups, so the log stays as
            // short as it is there.
            state.PauseTiming();
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            lock.lock();
            state.ResumeTiming();
            group = std::make_unique<backend::Transaction>(w.service->db());
        }
        benchmark::DoNotOptimize(answer);
    }
    if (liked && !w.service->handle(likeToggle(true)).ok()) state.SkipWithError("unlike failed");
    if (group->commit()) state.SkipWithError("commit failed");
}

// Its creator deletes an activity with that many likes, as the SDK sends it.
void BM_ActivityDeleted(benchmark::State& state) {
    auto& w = likesWorld();
    backend::Json list = backend::Json::array();
    for (int n = 0; n < int(state.range(0)); ++n) list.push_back(userPointer(n));
    const backend::Json me{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", w.caller->userId}};
    for (auto _ : state) {
        state.PauseTiming();
        std::string id;
        {
            std::lock_guard lock(w.service->lock());
            auto made = w.service->records().create("TQActivity", {{"creator", me}, {"isDel", 1}, {"likes", list}}, 1449993600.0);
            if (made.error) std::abort();
            id = made.value.objectId;
        }
        state.ResumeTiming();
        auto answer = w.service->handle(
            w.caller->request("records.delete", {{"objects", {{{"className", "TQActivity"}, {"objectId", id}}}}}));
        if (!answer.ok()) state.SkipWithError(("delete failed: " + answer.message).c_str());
    }
}

// A list of that many likes written whole (a save that sets the list): every row taken and
// written again, on an activity of its own outside the feed pages.
void BM_LikesWrittenWhole(benchmark::State& state) {
    auto& w = likesWorld();
    backend::Json list = backend::Json::array();
    for (int n = 0; n < int(state.range(0)); ++n) list.push_back(userPointer(n));
    std::string id;
    {
        std::lock_guard lock(w.service->lock());
        auto made = w.service->records().create("TQActivity", {{"isDel", 1}, {"likes", list}}, 1449993600.0);
        if (made.error) std::abort();
        id = made.value.objectId;
    }
    double at = 1449993700.0;
    for (auto _ : state) {
        std::lock_guard lock(w.service->lock());
        auto saved = w.service->records().update("TQActivity", id, {{"likes", list}}, at += 1);
        if (saved.error) state.SkipWithError(("save failed: " + saved.error->description).c_str());
        benchmark::DoNotOptimize(saved);
    }
}

// The feed page of the five activities with that many likes, with the feed's includes.
backend::BackendQuery likedPage(const std::shared_ptr<backend::Client>& client, int likes) {
    backend::BackendQuery q("TQActivity", client);
    q.whereKeyEqualTo("creatorGender", genderOf(likes));
    q.whereKeyEqualTo("isDel", 0);
    q.orderByDescending("createdAt");
    q.setLimit(5);
    for (auto key : {"likes", "creator", "comments", "comments.commentCreator", "comments.toUser", "channel"}) q.includeKey(key);
    return q;
}

// The page answered by the service as both transports take it (a record shown in many places
// held once).
void BM_FeedPageWithIncludedLikes(benchmark::State& state) {
    auto& w = likesWorld();
    auto request = w.caller->request("records.find", likedPage(world().client, int(state.range(0))).toJson());
    for (auto _ : state) {
        auto answer = w.service->handleShared(request);
        if (!answer.ok() || answer.body["results"].size() != 5) state.SkipWithError(("feed query failed: " + answer.message).c_str());
        benchmark::DoNotOptimize(answer);
    }
}

// The same page answered and written as the served backend sends it.
void BM_FeedPageWithIncludedLikesServedText(benchmark::State& state) {
    auto& w = likesWorld();
    auto request = w.caller->request("records.find", likedPage(world().client, int(state.range(0))).toJson());
    size_t bytes = 0;
    for (auto _ : state) {
        auto answer = w.service->handleShared(request);
        if (!answer.ok()) state.SkipWithError(("feed query failed: " + answer.message).c_str());
        std::string text = answer.text();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = double(bytes);
}

// The same page as the app asks it through the SDK in process (network, else cache), decoded
// into the app's records.
void BM_FeedPageWithIncludedLikesThroughSdk(benchmark::State& state) {
    auto& w = likesWorld();
    static std::shared_ptr<backend::Client> reader = [&] {
        auto client = backend::Client::make(std::make_shared<backend::InProcessTransport>(w.service),
                                            world().root + "/likes-reader.json");
        auto user = backend::BackendUser::user(client);
        user->setUsername("likes-reader");
        user->setPassword("likes-reader-password");
        if (!user->signUp().ok()) std::abort();
        return client;
    }();
    const int likes = int(state.range(0));
    for (auto _ : state) {
        auto q = likedPage(reader, likes);
        q.setCachePolicy(backend::BackendQuery::CachePolicy::NetworkElseCache);
        auto found = q.findObjects();
        if (found.error || found.value.size() != 5 || found.value[0]->getArray("likes").size() < size_t(likes))
            state.SkipWithError("feed query failed");
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_FeedHandWrittenSqlRowsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedHandWrittenSql)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedHandWrittenSqlStoredReader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedServiceOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedThroughSdk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedThroughSdkWithIncludes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedGenderOnlyPage1999At1M)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LikeToggle)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupedWrites)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActivityDeleted)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LikesWrittenWhole)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedPageWithIncludedLikes)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedPageWithIncludedLikesServedText)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedPageWithIncludedLikesThroughSdk)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

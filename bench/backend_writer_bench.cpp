// The single writer's own time per write of the served load's kinds, as devices send them, over
// a store of 100k activities: a post, a like toggle on condition (taken back on the next), a chat
// message to a partner whose push line is up, and the load's mix of the three (posts and likes
// 15 each to 10 messages). Each runs back to back under the held write lock and commits every
// 8 writes, as a group of the server does; the commit's time is the writer's too.
//
// For a profiler (instruction counts are steadier than times on a busy machine):
// WRITER_BENCH_DEVICES (100) and WRITER_BENCH_ITERATIONS (chosen by the library) make it
// shorter, and writeOne() marks the writer's part, e.g.
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*writeOne*' backend_writer_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "bench/LoadFeed.h"
#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Settings.h"
#include "servercode/AppServerCode.h"

namespace {

using namespace backend;

constexpr int kActivities = 100000;
const int kDevices = std::getenv("WRITER_BENCH_DEVICES") ? std::atoi(std::getenv("WRITER_BENCH_DEVICES")) : 100;
constexpr int kGroup = 8;

std::filesystem::path benchFolder() {
    return std::filesystem::temp_directory_path() / ("writer_bench_" + std::to_string(::getpid()));
}

struct Device {
    std::string userId, token, installationId, conversation;
    bool liked = false;
};

struct Bed {
    std::shared_ptr<Service> service;
    std::vector<Device> devices;
    std::vector<std::string> activityIds;
    int receivers = 0;  // an owner for the push receivers

    Request request(const Device& d, const std::string& kind, Json body) const {
        Request r;
        r.kind = kind;
        r.appId = service->config().appId;
        r.clientKey = service->config().clientKey;
        r.sessionToken = d.token;
        r.installationId = d.installationId;
        r.installationSecret = "secret-" + d.installationId;
        r.body = std::move(body);
        return r;
    }
    Answer ask(const Device& d, const std::string& kind, Json body) { return service->handle(request(d, kind, std::move(body))); }

    Bed() {
        std::filesystem::remove_all(benchFolder());
        std::filesystem::create_directories(benchFolder());
        auto settings = fnd::Settings::shared();
        settings->set("app_home", (benchFolder() / "home").string());
        auto config = serviceConfigFromSettings((benchFolder() / "backend.sqlite").string());
        config.serverCode = servercode::appServerCode();
        config.seedDir.clear();
        config.push.chatPerSenderAndTargetPerMinute = config.push.chatPerTargetPerMinute = 1'000'000;
        service = Service::open(config).first;
        if (!service) std::abort();
        fill();
        for (int i = 0; i < kDevices; ++i) {
            Device d{"", "", "inst-" + std::to_string(i), ""};
            auto made = ask(d, "users.signUp", {{"fields", {{"username", "w" + std::to_string(i)}, {"password", "secret"}}}});
            if (!made.ok()) std::abort();
            d.userId = made.body["record"]["objectId"].get<std::string>();
            d.token = made.body["sessionToken"].get<std::string>();
            if (!ask(d, "messaging.open", {{"clientId", d.userId}}).ok()) std::abort();
            // Its push line is up: messages go out on it after the commit.
            service->setPushReceiver("im:" + d.installationId, &receivers, [](const Json&) {});
            devices.push_back(std::move(d));
        }
        for (int i = 0; i < kDevices; ++i) {
            auto made = ask(devices[i], "messaging.createConversation", {{"m", {devices[(i + 1) % kDevices].userId}}});
            if (!made.ok()) std::abort();
            devices[i].conversation = made.body["objectId"];
        }
    }
    ~Bed() {
        service->stop();
        service.reset();
        std::filesystem::remove_all(benchFolder());
    }
    void fill() { activityIds = benchload::fillFeed(*service, kActivities, "writerBenchAuthor"); }

    Request post(const Device& d) const {
        const Json creator{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", d.userId}};
        return request(d, "records.save",
                       {{"className", "TQActivity"}, {"changes", {{"activityContent", "writer bench"}, {"isDel", 0}, {"creator", creator}}}});
    }
    Request likeToggle(Device& d, const std::string& id) const {
        const bool unlike = d.liked;
        d.liked = !d.liked;
        const Json me = Json::array({Json{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", d.userId}}});
        const Json step{{"__op", "Increment"}, {"amount", unlike ? -1 : 1}};
        const Json holds{{"$all", me}};
        return request(d, "records.save",
                       {{"className", "TQActivity"}, {"objectId", id},
                        {"changes", {{"likes", {{"__op", unlike ? "Remove" : "AddUnique"}, {"objects", me}}}, {"likeNum", step}, {"hotNum", step}}},
                        {"where", {{"likes", unlike ? holds : Json{{"$not", holds}}}}}});
    }
    Request message(const Device& d, int64_t seq) const {
        return request(d, "messaging.send", {{"conv", d.conversation}, {"content", Json{{"seq", seq}}.dump()}, {"receipt", false}});
    }
};

Bed& bed() {
    static Bed b;
    return b;
}

enum class Kind { post, like, message, mix };

// The writer's part of one iteration (a profiler's mark).
[[gnu::noinline]] Answer writeOne(Service& service, const Request& r, std::unique_ptr<Transaction>& group, bool commit) {
    auto answer = service.handle(r);
    if (commit && group->commit()) return Answer::failure(1, "commit failed");
    return answer;
}

void run(benchmark::State& state, Kind kind) {
    auto& b = bed();
    std::mt19937 random(7);
    int64_t n = 0;
    std::unique_lock lock(b.service->lock());
    auto group = std::make_unique<Transaction>(b.service->db());
    for (auto _ : state) {
        state.PauseTiming();
        auto& d = b.devices[random() % b.devices.size()];
        Kind k = kind;
        if (kind == Kind::mix) {
            const int pick = int(random() % 40);
            k = pick < 15 ? Kind::post : pick < 30 ? Kind::like : Kind::message;
        }
        // Each device likes one activity of its own, so its toggles alternate.
        const Request r = k == Kind::post   ? b.post(d)
                          : k == Kind::like ? b.likeToggle(d, b.activityIds[size_t(&d - b.devices.data()) % b.activityIds.size()])
                                            : b.message(d, n);
        state.ResumeTiming();
        auto answer = writeOne(*b.service, r, group, (n + 1) % kGroup == 0);
        if (!answer.ok()) state.SkipWithError(("write failed: " + answer.message).c_str());
        if (++n % kGroup == 0) {
            // Between groups the lock is let go for a moment, so that a checkpoint waiting for it
            // runs as it does between the server's groups.
            state.PauseTiming();
            lock.unlock();
            lock.lock();
            group = std::make_unique<Transaction>(b.service->db());
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(answer);
    }
    if (group->commit()) state.SkipWithError("commit failed");
}

void BM_WriterPost(benchmark::State& state) { run(state, Kind::post); }
void BM_WriterLikeToggle(benchmark::State& state) { run(state, Kind::like); }
void BM_WriterMessage(benchmark::State& state) { run(state, Kind::message); }
void BM_WriterLoadMix(benchmark::State& state) { run(state, Kind::mix); }

}  // namespace

int main(int argc, char** argv) {
    const int iterations = std::getenv("WRITER_BENCH_ITERATIONS") ? std::atoi(std::getenv("WRITER_BENCH_ITERATIONS")) : 0;
    using Bench = void (*)(benchmark::State&);
    const std::pair<const char*, Bench> benches[] = {{"BM_WriterPost", BM_WriterPost},
                                                     {"BM_WriterLikeToggle", BM_WriterLikeToggle},
                                                     {"BM_WriterMessage", BM_WriterMessage},
                                                     {"BM_WriterLoadMix", BM_WriterLoadMix}};
    for (auto [name, f] : benches) {
        auto* b = benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMicrosecond);
        if (iterations > 0) b->Iterations(iterations);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

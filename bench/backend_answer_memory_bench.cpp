// The served backend's memory under large answers: 1,000 posts of two 60 KB texts (within every
// record limit), and 16 devices asking at once for all of them in one find (limit 1000, a
// 120 MB answer). The server runs in a child process; the counters are its resident memory
// when idle (after the posts were stored) and its high-water mark while the 16 answers are
// made and sent, with the answer limits at their defaults and, as the baseline in the same run,
// with them out of reach; and how many of the 16 were answered whole or refused (116).
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/ChildServer.h"
#include "bench/LoopbackPost.h"
#include "platform/backend/server/Server.h"
#include "platform/backend/service/Service.h"
#include "servercode/AppServerCode.h"

namespace {

using namespace backend;

constexpr int kPosts = 1000;
constexpr size_t kText = 60 * 1024;
constexpr int kAtOnce = 16;

// The child's set-up: the server and its service with `limits`, the posts stored; it tells
// a session token.
benchserver::Served startServer(const AnswerLimits& limits, const std::string& root) {
    auto [server, bindError] = Server::bind(benchserver::loopbackOptions());
    if (bindError) ::_exit(3);
    auto config = serviceConfigFromSettings(root + "/data/backend.sqlite");
    config.serverCode = servercode::appServerCode();
    config.baseUrl = server->url();
    config.seedDir.clear();
    config.answers = limits;
    auto [service, openError] = Service::open(config);
    if (openError) ::_exit(4);
    Request signUp;
    signUp.kind = "users.signUp";
    signUp.appId = config.appId;
    signUp.clientKey = config.clientKey;
    signUp.body = {{"fields", {{"username", "reader"}, {"password", "secret"}}}};
    auto made = service->handle(signUp);
    if (!made.ok()) ::_exit(5);
    {
        std::lock_guard lock(service->lock());
        Transaction tx(service->db());
        for (int i = 0; i < kPosts; ++i) {
            Json doc{{"activityContent", std::string(kText, char('a' + i % 26))},
                     {"activityTitle", std::string(kText, 'z')},
                     {"isDel", 0}};
            if (service->records().create("TQActivity", doc, 1449993600.0 + i).error) ::_exit(6);
        }
        if (tx.commit()) ::_exit(7);
    }
    server->serve(service);
    return {std::move(server), service, {made.body["sessionToken"].get<std::string>()}};
}

// One device's find of every post over its own connection; whether it was answered whole
// (else refused).
bool findAll(uint16_t port, const std::string& token) {
    Json request = benchserver::apiRequest("records.find", token);
    request["body"] = {{"className", "TQActivity"}, {"limit", kPosts}};
    size_t bytes = 0;
    return benchserver::postAndDrain(port, request, bytes);
}

// Arg 0: 1 with the answer limits at their defaults, 0 with them out of reach.
void BM_SixteenLargeAnswersAtOnce(benchmark::State& state) {
    AnswerLimits limits;
    if (state.range(0) == 0) limits.maxAnswerBytes = limits.maxInFlightBytes = size_t(1) << 40;
    benchserver::ChildServer child("answer-memory-bench-",
                                   [&](const std::string& root) { return startServer(limits, root); });
    if (!child.started(1)) {
        state.SkipWithError("the server did not start");
        return;
    }
    const uint16_t port = child.port();
    const std::string token = child.tokens()[0];
    benchserver::MemoryFigures memory;
    std::atomic<int> whole{0}, refused{0};
    for (auto _ : state) {
        memory = benchserver::measureChild(child.pid(), [&] {
            std::vector<std::thread> devices;
            for (int i = 0; i < kAtOnce; ++i)
                devices.emplace_back([&] { (findAll(port, token) ? whole : refused)++; });
            for (auto& d : devices) d.join();
        });
    }
    child.stop();
    benchserver::reportMemory(state, memory);
    state.counters["answered_whole"] = double(whole.load()) / double(state.iterations());
    state.counters["refused"] = double(refused.load()) / double(state.iterations());
}
BENCHMARK(BM_SixteenLargeAnswersAtOnce)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

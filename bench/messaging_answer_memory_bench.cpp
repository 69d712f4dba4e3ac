// The served backend's memory under large chat history answers: one conversation of 1,000
// messages of 64 KB of control bytes (each 384 KB as written), and 16 devices of its reader
// asking at once for a page of a thousand (clamped to the page's bounds). The server runs in a
// child process; the counters are its resident memory when idle and its high-water mark while
// the 16 answers are made and sent, with the answer and page bounds at their defaults and, as
// the baseline in the same run, with them out of reach; and how many of the 16 were answered
// or refused (116), and the bytes of an answer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/ChildServer.h"
#include "bench/LoopbackPost.h"
#include "platform/backend/server/Server.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/messaging/MessagingStore.h"
#include "servercode/AppServerCode.h"

namespace {

using namespace backend;

constexpr int kMessages = 1000;
constexpr size_t kText = 64 * 1024;
constexpr int kAtOnce = 16;

// The child's set-up: the server and its service (`bounded`: the defaults), the messages
// stored; it tells the reader's session token.
benchserver::Served startServer(bool bounded, const std::string& root) {
    auto [server, bindError] = Server::bind(benchserver::loopbackOptions());
    if (bindError) ::_exit(3);
    auto config = serviceConfigFromSettings(root + "/data/backend.sqlite");
    config.serverCode = servercode::appServerCode();
    config.baseUrl = server->url();
    config.seedDir.clear();
    if (!bounded) {
        config.answers.maxAnswerBytes = config.answers.maxInFlightBytes = size_t(1) << 40;
        config.messaging.pageBytes = int64_t(1) << 40;
    }
    auto [service, openError] = Service::open(config);
    if (openError) ::_exit(4);
    auto device = [&](const std::string& name, const std::string& token) {
        Request r;
        r.appId = config.appId;
        r.clientKey = config.clientKey;
        r.sessionToken = token;
        r.installationId = "inst-" + name;
        r.installationSecret = "secret-" + name;
        return r;
    };
    std::string ids[2], tokens[2];
    const char* names[2] = {"reader", "writer"};
    for (int i = 0; i < 2; ++i) {
        Request signUp = device(names[i], "");
        signUp.kind = "users.signUp";
        signUp.body = {{"fields", {{"username", names[i]}, {"password", "secret"}}}};
        auto made = service->handle(signUp);
        if (!made.ok()) ::_exit(5);
        ids[i] = made.body["record"]["objectId"].get<std::string>();
        tokens[i] = made.body["sessionToken"].get<std::string>();
        Request open = device(names[i], tokens[i]);
        open.kind = "messaging.open";
        open.body = {{"clientId", ids[i]}};
        if (!service->handle(open).ok()) ::_exit(5);
    }
    {
        std::lock_guard lock(service->lock());
        MessagingStore store(service->db());
        Transaction tx(service->db());
        if (store.insertConversation(Json{{"objectId", "conv"}, {"name", nullptr}, {"m", {ids[1], ids[0]}},
                                          {"attr", {{"type", 0}}}, {"c", ids[1]}, {"createdAt", 1.0}, {"updatedAt", 1.0}}))
            ::_exit(6);
        for (int i = 0; i < kMessages; ++i) {
            std::string content(kText, '\x01');
            content[0] = char('a' + i % 26);
            if (store.insertMessage(Json{{"id", "m" + std::to_string(i)}, {"conv", "conv"}, {"from", ids[1]},
                                         {"content", content}, {"timestamp", int64_t(1449993600000) + i}, {"receipt", false}}))
                ::_exit(6);
        }
        if (tx.commit()) ::_exit(7);
    }
    server->serve(service);
    return {std::move(server), service, {tokens[0]}};
}

// One device's page of a thousand over its own connection; whether it was answered (else
// refused), and its bytes.
bool historyPage(uint16_t port, const std::string& token, size_t& answerBytes) {
    Json request = benchserver::apiRequest("messaging.history", token);
    request["installationId"] = "inst-reader";
    request["installationSecret"] = "secret-reader";
    request["body"] = {{"conv", "conv"}, {"limit", 1000}};
    return benchserver::postAndDrain(port, request, answerBytes);
}

// Arg 0: 1 with the bounds at their defaults, 0 with them out of reach.
void BM_SixteenLargeHistoryAnswersAtOnce(benchmark::State& state) {
    const bool bounded = state.range(0) == 1;
    benchserver::ChildServer child("messaging-memory-bench-",
                                   [&](const std::string& root) { return startServer(bounded, root); });
    if (!child.started(1)) {
        state.SkipWithError("the server did not start");
        return;
    }
    const uint16_t port = child.port();
    const std::string token = child.tokens()[0];
    benchserver::MemoryFigures memory;
    std::atomic<int> whole{0}, refused{0};
    std::atomic<size_t> answerBytes{0};
    for (auto _ : state) {
        memory = benchserver::measureChild(child.pid(), [&] {
            std::vector<std::thread> devices;
            for (int i = 0; i < kAtOnce; ++i)
                devices.emplace_back([&] {
                    size_t bytes = 0;
                    (historyPage(port, token, bytes) ? whole : refused)++;
                    answerBytes = std::max(answerBytes.load(), bytes);
                });
            for (auto& d : devices) d.join();
        });
    }
    child.stop();
    benchserver::reportMemory(state, memory);
    state.counters["answer_mb"] = double(answerBytes.load()) / 1048576.0;
    state.counters["answered"] = double(whole.load()) / double(state.iterations());
    state.counters["refused"] = double(refused.load()) / double(state.iterations());
}
BENCHMARK(BM_SixteenLargeHistoryAnswersAtOnce)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

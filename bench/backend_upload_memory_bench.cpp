// The served backend's memory under uploads: 32 devices, each its own account, upload a file of
// the largest size a file may have (10 MB, a 13 MB request) at once. The server runs in a child
// process; the counters are its resident memory when idle and its high-water mark while the 32
// uploads are read, decoded and stored, with the bodies in flight bounded as by default and, as
// the baseline in the same run, without a bound; and how many uploads were stored or refused
// (503 at once, before their bodies are read). Each upload has all the time it needs to arrive.
// The devices start together and each body takes far longer to come in than to be stored, so
// the uploads stored are in flight at once: "mb_per_upload_in_flight" is the peak over idle
// shared among them, and with the bound, "peak_over_budget" the peak over idle against the
// bodies budget's own figure (its real memory, which should stay within twice the figure).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "bench/ChildServer.h"
#include "bench/LoopbackPost.h"
#include "platform/backend/server/Server.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Value.h"
#include "servercode/AppServerCode.h"

namespace {

using namespace backend;

constexpr int kAtOnce = 32;
constexpr size_t kFileBytes = 10 * 1024 * 1024;

// The child's set-up: the server with the bodies in flight bounded by `bodiesInFlight` bytes,
// and one account per device; it tells the accounts' tokens.
benchserver::Served startServer(size_t bodiesInFlight, const std::string& root) {
    auto options = benchserver::loopbackOptions();
    options.maxBodiesInFlightBytes = bodiesInFlight;
    // The devices all come from loopback but stand for phones on addresses of their own.
    options.maxBodiesPerAddressBytes = bodiesInFlight;
    // Every upload may take its time to come in whole: what is held is what the budget lets in.
    options.requestSeconds = 300;
    auto [server, bindError] = Server::bind(options);
    if (bindError) ::_exit(3);
    auto config = serviceConfigFromSettings(root + "/data/backend.sqlite");
    config.serverCode = servercode::appServerCode();
    config.baseUrl = server->url();
    config.seedDir.clear();
    config.signUps.perAddress = 1'000'000;
    auto [service, openError] = Service::open(config);
    if (openError) ::_exit(4);
    std::vector<std::string> tokens;
    for (int i = 0; i < kAtOnce; ++i) {
        Request signUp;
        signUp.kind = "users.signUp";
        signUp.appId = config.appId;
        signUp.clientKey = config.clientKey;
        signUp.body = {{"fields", {{"username", "uploader" + std::to_string(i)}, {"password", "secret"}}}};
        auto made = service->handle(signUp);
        if (!made.ok()) ::_exit(5);
        tokens.push_back(made.body["sessionToken"].get<std::string>());
    }
    server->serve(service);
    return {std::move(server), service, tokens};
}

// One device's upload over its own connection; whether it was stored.
bool upload(uint16_t port, const std::string& token, const std::string& data) {
    namespace asio = boost::asio;
    Json request = benchserver::apiRequest("files.upload", token);
    request["body"] = {{"name", "photo.jpg"}, {"data", data}};
    const std::string body = request.dump();
    const std::string head = benchserver::postHead(body.size());
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    if (ec) return false;
    asio::write(socket, asio::buffer(head), ec);
    asio::write(socket, asio::buffer(body), ec);  // a refusal may close the line before it is all sent
    asio::streambuf buffer;
    asio::read_until(socket, buffer, "\r\n\r\n", ec);
    if (ec) return false;
    std::string answer(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
    return answer.starts_with("HTTP/1.1 200") && answer.find("{\"code\":0") != std::string::npos;
}

// Arg 0: 1 with the bodies in flight bounded as by default, 0 without a bound.
void BM_ThirtyTwoUploadsInFlight(benchmark::State& state) {
    const size_t bodies = state.range(0) == 0 ? size_t(1) << 40 : ServerOptions{}.maxBodiesInFlightBytes;
    // What an earlier run let go is not handed to the child as its own resident memory.
    ::malloc_trim(0);
    benchserver::ChildServer child("upload-memory-bench-",
                                   [&](const std::string& root) { return startServer(bodies, root); });
    if (!child.started(size_t(kAtOnce))) {
        state.SkipWithError("the server did not start");
        return;
    }
    const uint16_t port = child.port();
    const std::vector<std::string>& tokens = child.tokens();
    const std::string data = fnd::base64::encode(fnd::Data(kFileBytes, 0x5a));
    benchserver::MemoryFigures memory;
    std::atomic<int> stored{0}, refused{0};
    for (auto _ : state) {
        memory = benchserver::measureChild(child.pid(), [&] {
            std::vector<std::thread> devices;
            for (int i = 0; i < kAtOnce; ++i)
                devices.emplace_back([&, i] { (upload(port, tokens[size_t(i)], data) ? stored : refused)++; });
            for (auto& d : devices) d.join();
        });
    }
    child.stop();
    benchserver::reportMemory(state, memory);
    const double storedPerRun = double(stored.load()) / double(state.iterations());
    state.counters["stored"] = storedPerRun;
    state.counters["refused"] = double(refused.load()) / double(state.iterations());
    const double overIdle = memory.peak - memory.idle;
    if (storedPerRun > 0) state.counters["mb_per_upload_in_flight"] = overIdle / storedPerRun;
    if (state.range(0) != 0) state.counters["peak_over_budget"] = overIdle / (double(bodies) / (1 << 20));
}
BENCHMARK(BM_ThirtyTwoUploadsInFlight)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight devices upload a file of the largest size at once, the bodies in flight bounded as by
// default, and again, round after round (Arg: the rounds): what a round let go must be there for
// the next, not kept on top of it. "mb_per_upload_in_flight" is the last round's peak over the
// idle server before the first, shared among the uploads stored in a round;
// "body_mb_per_upload" the request each upload sends, the figure it should stay within twice of.
void BM_UploadRoundsInARow(benchmark::State& state) {
    constexpr int kDevices = 8;
    const int rounds = int(state.range(0));
    ::malloc_trim(0);
    benchserver::ChildServer child("upload-rounds-bench-", [&](const std::string& root) {
        return startServer(ServerOptions{}.maxBodiesInFlightBytes, root);
    });
    if (!child.started(size_t(kAtOnce))) {
        state.SkipWithError("the server did not start");
        return;
    }
    const uint16_t port = child.port();
    const std::vector<std::string>& tokens = child.tokens();
    const std::string data = fnd::base64::encode(fnd::Data(kFileBytes, 0x5a));
    double idle = 0, lastPeak = 0, firstPeak = 0;
    std::atomic<int> stored{0}, refused{0};
    for (auto _ : state) {
        idle = benchserver::statusMegabytes(child.pid(), "VmRSS");
        for (int round = 0; round < rounds; ++round) {
            auto memory = benchserver::measureChild(child.pid(), [&] {
                std::vector<std::thread> devices;
                for (int i = 0; i < kDevices; ++i)
                    devices.emplace_back(
                        [&, i] { (upload(port, tokens[size_t(round * kDevices + i) % tokens.size()], data) ? stored : refused)++; });
                for (auto& d : devices) d.join();
            });
            if (round == 0) firstPeak = memory.peak;
            lastPeak = memory.peak;
        }
    }
    child.stop();
    const double storedPerRound = double(stored.load()) / double(state.iterations()) / rounds;
    state.counters["server_idle_mb"] = idle;
    state.counters["first_round_peak_mb"] = firstPeak;
    state.counters["last_round_peak_mb"] = lastPeak;
    state.counters["stored_per_round"] = storedPerRound;
    state.counters["refused_per_round"] = double(refused.load()) / double(state.iterations()) / rounds;
    state.counters["body_mb_per_upload"] = double(data.size() + 200) / (1 << 20);
    if (storedPerRound > 0) {
        state.counters["first_round_mb_per_upload"] = (firstPeak - idle) / storedPerRound;
        state.counters["mb_per_upload_in_flight"] = (lastPeak - idle) / storedPerRound;
    }
}
BENCHMARK(BM_UploadRoundsInARow)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

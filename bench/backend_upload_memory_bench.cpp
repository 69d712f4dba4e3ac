// The served backend's memory under uploads: 32 devices, each its own account, upload a file of
// the largest size a file may have (10 MB, a 13 MB request) at once. The server runs in a child
// process; the counters are its resident memory when idle and its high-water mark while the 32
// uploads are read, decoded and stored, with the bodies in flight bounded as by default and, as
// the baseline in the same run, without a bound; and how many uploads were stored or refused
// (503 at once, before their bodies are read). Each upload has all the time it needs to arrive.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "platform/backend/server/Server.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"

namespace {

using namespace backend;

constexpr int kAtOnce = 32;
constexpr size_t kFileBytes = 10 * 1024 * 1024;

double statusMegabytes(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key + ":")) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

void resetPeak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

// The child: the server with the bodies in flight bounded by `bodiesInFlight` bytes, and one
// account per device; it writes its port and the accounts' tokens to `out`, then serves until
// `in` closes.
[[noreturn]] void serveChild(size_t bodiesInFlight, int in, int out) {
    const std::string root =
        (std::filesystem::temp_directory_path() / ("upload-memory-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/data");
    fnd::RunLoop::main().adoptCurrentThread();
    auto settings = fnd::Settings::shared();
    settings->set("app_home", root + "/home");
    settings->set("data_folder", root + "/data");
    settings->set("keychain_folder", root + "/keychain");
    ServerOptions options;
    options.port = 0;
    options.maxConnectionsPerAddress = options.maxConnections;
    options.maxBodiesInFlightBytes = bodiesInFlight;
    // Every upload may take its time to come in whole: what is held is what the budget lets in.
    options.requestSeconds = 300;
    auto [server, bindError] = Server::bind(options);
    if (bindError) ::_exit(3);
    auto config = serviceConfigFromSettings(root + "/data/backend.sqlite");
    config.baseUrl = server->url();
    config.seedDir.clear();
    config.signUps.perAddress = 1'000'000;
    auto [service, openError] = Service::open(config);
    if (openError) ::_exit(4);
    std::string hello = std::to_string(server->port());
    for (int i = 0; i < kAtOnce; ++i) {
        Request signUp;
        signUp.kind = "users.signUp";
        signUp.appId = config.appId;
        signUp.clientKey = config.clientKey;
        signUp.body = {{"fields", {{"username", "uploader" + std::to_string(i)}, {"password", "secret"}}}};
        auto made = service->handle(signUp);
        if (!made.ok()) ::_exit(5);
        hello += " " + made.body["sessionToken"].get<std::string>();
    }
    server->serve(service);
    hello += "\n";
    if (::write(out, hello.data(), hello.size()) != ssize_t(hello.size())) ::_exit(8);
    char byte;
    while (::read(in, &byte, 1) > 0) {
    }
    server->stop();
    service->stop();
    std::filesystem::remove_all(root);
    ::_exit(0);
}

// One device's upload over its own connection; whether it was stored.
bool upload(uint16_t port, const std::string& token, const std::string& data) {
    namespace asio = boost::asio;
    auto settings = fnd::Settings::shared();
    Json request{{"kind", "files.upload"},
                 {"appId", settings->get("backend_app_id")},
                 {"clientKey", settings->get("backend_client_key")},
                 {"sessionToken", token},
                 {"body", {{"name", "photo.jpg"}, {"data", data}}}};
    const std::string body = request.dump();
    const std::string head = "POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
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
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    // What an earlier run let go is not handed to the child as its own resident memory.
    ::malloc_trim(0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        serveChild(bodies, toChild[0], fromChild[1]);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    std::string hello;
    for (char c; ::read(fromChild[0], &c, 1) == 1 && c != '\n';) hello += c;
    std::istringstream words(hello);
    int port = 0;
    std::vector<std::string> tokens;
    words >> port;
    for (std::string token; words >> token;) tokens.push_back(token);
    if (child < 0 || port == 0 || tokens.size() != size_t(kAtOnce)) {
        state.SkipWithError("the server did not start");
        ::close(toChild[1]);
        if (child > 0) ::waitpid(child, nullptr, 0);
        return;
    }
    const std::string data = fnd::base64Encode(fnd::Data(kFileBytes, 0x5a));
    double idle = 0, peak = 0;
    std::atomic<int> stored{0}, refused{0};
    for (auto _ : state) {
        idle = statusMegabytes(child, "VmRSS");
        resetPeak(child);
        std::vector<std::thread> devices;
        for (int i = 0; i < kAtOnce; ++i)
            devices.emplace_back([&, i] { (upload(uint16_t(port), tokens[size_t(i)], data) ? stored : refused)++; });
        for (auto& d : devices) d.join();
        peak = statusMegabytes(child, "VmHWM");
    }
    ::close(toChild[1]);
    ::waitpid(child, nullptr, 0);
    ::close(fromChild[0]);
    state.counters["server_idle_mb"] = idle;
    state.counters["server_peak_mb"] = peak;
    state.counters["peak_over_idle_mb"] = peak - idle;
    state.counters["stored"] = double(stored.load()) / double(state.iterations());
    state.counters["refused"] = double(refused.load()) / double(state.iterations());
}
BENCHMARK(BM_ThirtyTwoUploadsInFlight)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

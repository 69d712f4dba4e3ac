// The served backend's memory under large chat history answers: one conversation of 1,000
// messages of 64 KB of control bytes (each 384 KB as written), and 16 devices of its reader
// asking at once for a page of a thousand (clamped to the page's bounds). The server runs in a
// child process; the counters are its resident memory when idle and its high-water mark while
// the 16 answers are made and sent, with the answer and page bounds at their defaults and, as
// the baseline in the same run, with them out of reach; and how many of the 16 were answered
// or refused (116), and the bytes of an answer.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "platform/backend/server/Server.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/messaging/MessagingStore.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

namespace {

using namespace backend;

constexpr int kMessages = 1000;
constexpr size_t kText = 64 * 1024;
constexpr int kAtOnce = 16;

// A value of /proc/PID/status in kB ("VmRSS", "VmHWM").
double statusMegabytes(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key + ":")) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

// The high-water mark starts again from the resident memory now.
void resetPeak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

// The child: the server and its service (`bounded`: the defaults), the messages stored; it writes its port and
// a session token to `out`, then serves until `in` closes.
[[noreturn]] void serveChild(bool bounded, int in, int out) {
    const std::string root =
        (std::filesystem::temp_directory_path() / ("messaging-memory-bench-" + std::to_string(::getpid()))).string();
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
    auto [server, bindError] = Server::bind(options);
    if (bindError) ::_exit(3);
    auto config = serviceConfigFromSettings(root + "/data/backend.sqlite");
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
    const std::string hello = std::to_string(server->port()) + " " + tokens[0] + "\n";
    if (::write(out, hello.data(), hello.size()) != ssize_t(hello.size())) ::_exit(8);
    char byte;
    while (::read(in, &byte, 1) > 0) {
    }
    server->stop();
    service->stop();
    std::filesystem::remove_all(root);
    ::_exit(0);
}

// One device's page of a thousand over its own connection; the answer's body is read and let
// go as it comes. Answers whether it was answered (else refused), and its bytes.
bool historyPage(uint16_t port, const std::string& token, size_t& answerBytes) {
    namespace asio = boost::asio;
    auto settings = fnd::Settings::shared();
    Json request{{"kind", "messaging.history"},
                 {"appId", settings->get("backend_app_id")},
                 {"clientKey", settings->get("backend_client_key")},
                 {"sessionToken", token},
                 {"installationId", "inst-reader"},
                 {"installationSecret", "secret-reader"},
                 {"body", {{"conv", "conv"}, {"limit", 1000}}}};
    const std::string body = request.dump();
    const std::string bytes = "POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    if (ec) return false;
    asio::write(socket, asio::buffer(bytes), ec);
    asio::streambuf buffer;
    asio::read_until(socket, buffer, "\r\n\r\n", ec);
    if (ec) return false;
    std::string head(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
    const size_t headEnd = head.find("\r\n\r\n") + 4;
    size_t length = 0;
    if (auto at = head.find("Content-Length: "); at != std::string::npos) length = std::stoull(head.substr(at + 16));
    size_t have = buffer.size() - headEnd;
    std::string start = head.substr(headEnd, 64);
    std::vector<char> chunk(1 << 20);
    while (have < length) {
        size_t n = socket.read_some(asio::buffer(chunk), ec);
        if (ec) return false;
        if (start.size() < 64) start.append(chunk.data(), std::min(n, 64 - start.size()));
        have += n;
    }
    answerBytes = length;
    return start.starts_with("{\"code\":0,");
}

// Arg 0: 1 with the bounds at their defaults, 0 with them out of reach.
void BM_SixteenLargeHistoryAnswersAtOnce(benchmark::State& state) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        serveChild(state.range(0) == 1, toChild[0], fromChild[1]);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    std::string hello;
    for (char c; ::read(fromChild[0], &c, 1) == 1 && c != '\n';) hello += c;
    const auto space = hello.find(' ');
    if (child < 0 || space == std::string::npos) {
        state.SkipWithError("the server did not start");
        ::close(toChild[1]);
        if (child > 0) ::waitpid(child, nullptr, 0);
        return;
    }
    const auto port = uint16_t(std::stoi(hello.substr(0, space)));
    const std::string token = hello.substr(space + 1);
    double idle = 0, peak = 0;
    std::atomic<int> whole{0}, refused{0};
    std::atomic<size_t> answerBytes{0};
    for (auto _ : state) {
        idle = statusMegabytes(child, "VmRSS");
        resetPeak(child);
        std::vector<std::thread> devices;
        for (int i = 0; i < kAtOnce; ++i)
            devices.emplace_back([&] {
                size_t bytes = 0;
                (historyPage(port, token, bytes) ? whole : refused)++;
                answerBytes = std::max(answerBytes.load(), bytes);
            });
        for (auto& d : devices) d.join();
        peak = statusMegabytes(child, "VmHWM");
    }
    ::close(toChild[1]);
    ::waitpid(child, nullptr, 0);
    ::close(fromChild[0]);
    state.counters["server_idle_mb"] = idle;
    state.counters["server_peak_mb"] = peak;
    state.counters["peak_over_idle_mb"] = peak - idle;
    state.counters["answer_mb"] = double(answerBytes.load()) / 1048576.0;
    state.counters["answered"] = double(whole.load()) / double(state.iterations());
    state.counters["refused"] = double(refused.load()) / double(state.iterations());
}
BENCHMARK(BM_SixteenLargeHistoryAnswersAtOnce)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The served backend under load: N devices (1, 10, 100, 300), each its own network line, mix
// feed queries over 100k activities, posts, likes and chat messages against one server on
// loopback for a bounded time. Each device receives its chat with the SDK's messaging client
// (its line, its pages, its acknowledgements), keeping what arrives in memory as its store.
// Counters: requests and writes per second, median and p99 latency (all requests, and the
// feed query alone), the delivery time of a chat message (the sender's accepted send to the
// recipient's stored copy: median and p99), chat messages lost, handed on twice or out of
// order, and answered posts missing from the store afterwards (all must be 0), and the CPU
// time spent per request: the whole process's when the devices share it with the server, the
// server's and the devices' apart when they run in a child process.
//
// A third placing (MixedLoadLinesReset) puts the devices behind a proxy that resets every push
// line now and then: what reached the receivers is counted the same way.
//
// Two placings of the devices: in the server's own process (MixedLoad), and in a child process
// of this same program (MixedLoadClientsApart), as real devices are in other processes on other
// machines: there the devices' own work (their SDK, their network lines, ~200 threads) does not
// share the server process's allocator and scheduler queue.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/ChildServer.h"
#include "bench/LoadFeed.h"
#include "bench/Percentile.h"
#include "platform/backend/Backend.h"
#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/network/NetworkTransport.h"
#include "platform/backend/server/Server.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "servercode/AppServerCode.h"
#include "tests/support/LineProxy.h"

namespace {

using benchfigures::percentile;

using namespace backend;
using Clock = std::chrono::steady_clock;

constexpr int kActivities = 100000;
constexpr double kSecondsPerRun = 5;

struct Bed {
    std::string root;
    std::shared_ptr<Service> service;
    std::unique_ptr<Server> server;
    std::vector<std::string> activityIds;

    Bed() {
        root = benchserver::prepareRoot("load-bench-");
        auto options = benchserver::loopbackOptions();
        // The one loopback address may hold every push line too.
        options.maxPushLinesPerAddress = options.maxSignedInPushLinesPerAddress = options.maxPushLines;
        auto [bound, error] = Server::bind(options);
        if (error) std::abort();
        server = std::move(bound);
        auto config = serviceConfigFromSettings(root + "/data/backend.sqlite");
        config.serverCode = servercode::appServerCode();
        config.baseUrl = server->url();
        // Every simulated device signs up from loopback too.
        config.signUps.perAddress = 1'000'000;
        // Each simulated device messages its partner far faster than a person types (the
        // limiter still counts every message).
        config.push.chatPerSenderAndTargetPerMinute = config.push.chatPerTargetPerMinute = 1'000'000;
        config.installations.perAddress = 1'000'000;
        // ... and chats from there (each message still counted against both quotas).
        config.chat.messagesPerAddress = config.chat.conversationsPerAddress = 1'000'000'000;
        config.chat.bytesPerAddress = int64_t(1) << 50;
        auto [opened, openError] = Service::open(config);
        if (openError) std::abort();
        service = opened;
        fill();
        server->serve(service);
    }
    ~Bed() {
        server->stop();
        service->stop();
        std::filesystem::remove_all(root);
    }
    void fill() { activityIds = benchload::fillFeed(*service, kActivities, "loadBenchAuthor"); }
};

Bed& bed() {
    static Bed b;
    return b;
}

// What one device's messaging client handed on, as its store keeps it (main thread only).
struct Arrivals : ImClientDelegate {
    std::map<std::string, Clock::time_point> storedAt;  // message id → when it was kept
    std::map<std::string, int64_t> lastSeq;  // sender → last number seen
    int64_t reordered = 0, twice = 0;
    void didReceiveCommonMessage(const ImConversationPtr&, const std::shared_ptr<ImMessage>& m) override {
        if (!storedAt.emplace(m->messageId(), Clock::now()).second) {
            ++twice;
            return;
        }
        auto content = Json::parse(m->content(), nullptr, false);
        int64_t seq = content.is_object() ? content.value("seq", int64_t(-1)) : -1;
        // Each sender numbers its messages from 0.
        auto [it, first] = lastSeq.try_emplace(m->clientId(), -1);
        if (seq != it->second + 1) ++reordered;
        it->second = seq;
    }
};

// One device: its line, its account, its open messaging client and what it received.
struct Device {
    std::shared_ptr<NetworkTransport> transport;
    std::shared_ptr<Client> client;
    std::shared_ptr<ImClient> im;
    std::shared_ptr<Arrivals> arrivals = std::make_shared<Arrivals>();
    std::string userId;
    std::set<std::string> liked;  // the activities it likes (its own thread's)
};

std::unique_ptr<Device> makeDevice(const std::string& url, const std::string& folder, int n, const std::string& tag) {
    auto device = std::make_unique<Device>();
    device->transport = NetworkTransport::make(url, 15).first;
    std::string name = "d" + tag + "_" + std::to_string(n);
    device->client = Client::make(device->transport, folder + "/" + name + ".json");
    auto user = BackendUser::user(device->client);
    user->setUsername(name);
    user->setPassword("password-" + name);
    if (!user->signUp().ok()) std::abort();
    device->userId = user->objectId();
    // Its messaging client opens once its push line is up: a line that comes up after the open
    // makes the client open again, and the run would begin with every device's second open
    // still on its way (the copies that come meanwhile wait for it).
    fnd::RunLoop::main().runUntil([&] { return device->transport->linkUp(); }, 5);
    device->im = ImClient::make(device->client);
    device->im->setDelegate(device->arrivals);
    bool opened = false, answered = false;
    device->im->openWithClientId(device->userId, [&](bool ok, fnd::MaybeError) {
        opened = ok;
        answered = true;
    });
    fnd::RunLoop::main().runUntil([&] { return answered; }, 30);
    if (!opened) std::abort();
    return device;
}

// CPU time of every thread of this process so far (user and system), in seconds.
double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU time of process `pid` so far (user and system), in seconds; 0 when it cannot be read.
double processCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which is in parentheses and may hold spaces.
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::atof(field.c_str());  // utime, stime
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

// What one run of the devices measured.
struct Figures {
    int64_t requests = 0, writes = 0, posted = 0, failures = 0, messages = 0, lost = 0, reordered = 0, twice = 0;
    int64_t resets = 0;
    double median = 0, p99 = 0, feedMedian = 0, feedP99 = 0, deliveryMedian = 0, deliveryP99 = 0;
    double cpuSeconds = 0;        // of the process that drove the devices, while they ran
    double serverCpuSeconds = 0;  // of the server's process meanwhile, when it is another one

    Json toJson() const {
        return Json{{"requests", requests}, {"writes", writes}, {"posted", posted}, {"failures", failures},
                    {"messages", messages}, {"lost", lost}, {"reordered", reordered}, {"twice", twice},
                    {"resets", resets}, {"median", median}, {"p99", p99}, {"feedMedian", feedMedian},
                    {"feedP99", feedP99}, {"deliveryMedian", deliveryMedian}, {"deliveryP99", deliveryP99},
                    {"cpuSeconds", cpuSeconds}, {"serverCpuSeconds", serverCpuSeconds}};
    }
    static Figures fromJson(const Json& j) {
        Figures f;
        f.requests = j.value("requests", int64_t(0));
        f.writes = j.value("writes", int64_t(0));
        f.posted = j.value("posted", int64_t(0));
        f.failures = j.value("failures", int64_t(-1));
        f.messages = j.value("messages", int64_t(0));
        f.lost = j.value("lost", int64_t(-1));
        f.reordered = j.value("reordered", int64_t(-1));
        f.twice = j.value("twice", int64_t(-1));
        f.resets = j.value("resets", int64_t(0));
        f.deliveryMedian = j.value("deliveryMedian", 0.0);
        f.deliveryP99 = j.value("deliveryP99", 0.0);
        f.median = j.value("median", 0.0);
        f.p99 = j.value("p99", 0.0);
        f.feedMedian = j.value("feedMedian", 0.0);
        f.feedP99 = j.value("feedP99", 0.0);
        f.cpuSeconds = j.value("cpuSeconds", 0.0);
        f.serverCpuSeconds = j.value("serverCpuSeconds", 0.0);
        return f;
    }
};

std::string postTextOf(const std::string& tag) { return "load " + tag; }

// `clients` devices of the server at `url` mix their requests for kSecondsPerRun; their names
// and post text carry `tag`, their state files go in `folder`. `server`: the server's process
// when it is not this one (0 when it is). `resetLines`: every push line through it is reset
// now and then.
Figures driveClients(const std::string& url, const std::string& folder, const std::vector<std::string>& activityIds,
                     int clients, const std::string& tag, pid_t server, testenv::LineProxy* resetLines = nullptr) {
    auto& loop = fnd::RunLoop::main();
    std::vector<std::unique_ptr<Device>> devices;
    for (int i = 0; i < std::max(clients, 2); ++i) devices.push_back(makeDevice(url, folder, i, tag));
    // Each device talks to the next one in one conversation.
    std::vector<std::string> conversations;
    for (size_t i = 0; i < devices.size(); ++i) {
        auto& d = devices[i];
        auto& partner = devices[(i + 1) % devices.size()];
        auto made = d->client->send(d->client->makeRequest("messaging.createConversation", Json{{"m", {partner->userId}}}));
        if (!made.ok()) std::abort();
        conversations.push_back(made.body["objectId"]);
    }

    std::vector<std::vector<double>> all(clients), feed(clients);
    std::vector<std::map<std::string, Clock::time_point>> accepted(clients);  // message id → answered
    std::vector<int64_t> sent(clients, 0);
    std::atomic<int64_t> failures{0}, writes{0}, posted{0};
    std::atomic<int> running{clients};
    const std::string postText = postTextOf(tag);
    const double cpuAtStart = processCpuSeconds();
    const double serverCpuAtStart = server ? processCpuSeconds(server) : 0;
    const int64_t resetsAtStart = resetLines ? resetLines->resets() : 0;
    {
        auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kSecondsPerRun));
        std::vector<std::thread> workers;
        // One device: its requests, one after the other, until the end.
        auto drive = [&](int i) {
            std::mt19937 random(i);
            auto& d = *devices[i];
            while (Clock::now() < end) {
                int pick = int(random() % 100);
                Request r;
                bool isFeed = false;
                if (pick < 60) {
                    isFeed = true;
                    Json where{{"creatorGender", 1}, {"isSpecial", 0}, {"creatorLocation", "北京"}, {"isDel", 0}};
                    r = d.client->makeRequest("records.find", Json{{"className", "TQActivity"}, {"where", where},
                                                                   {"order", "-createdAt"}, {"limit", 5},
                                                                   {"skip", int(random() % 20) * 5}});
                } else if (pick < 75) {
                    const Json creator{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", d.userId}};
                    r = d.client->makeRequest("records.save",
                                              Json{{"className", "TQActivity"},
                                                   {"changes", {{"activityContent", postText}, {"isDel", 0}, {"creator", creator}}}});
                } else if (pick < 90) {
                    // The app's like toggle: the user's pointer added (or removed) and both
                    // counters moved, on condition that the stored likes lack (or hold) it.
                    const auto& id = activityIds[random() % activityIds.size()];
                    const bool unlike = d.liked.erase(id) > 0;
                    if (!unlike) d.liked.insert(id);
                    const Json me = Json::array({Json{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", d.userId}}});
                    const Json step{{"__op", "Increment"}, {"amount", unlike ? -1 : 1}};
                    const Json holds{{"$all", me}};
                    r = d.client->makeRequest(
                        "records.save",
                        Json{{"className", "TQActivity"}, {"objectId", id},
                             {"changes", {{"likes", {{"__op", unlike ? "Remove" : "AddUnique"}, {"objects", me}}},
                                          {"likeNum", step}, {"hotNum", step}}},
                             {"where", {{"likes", unlike ? holds : Json{{"$not", holds}}}}}});
                } else {
                    r = d.client->makeRequest("messaging.send",
                                              Json{{"conv", conversations[i]},
                                                   {"content", Json{{"seq", sent[i]}}.dump()}, {"receipt", false}});
                }
                auto t0 = Clock::now();
                Answer a = d.client->send(r);
                auto t1 = Clock::now();
                double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
                if (!a.ok()) ++failures;
                else if (pick >= 90) {
                    ++sent[i];
                    accepted[i].emplace(a.body.value("id", ""), t1);
                }
                if (a.ok() && pick >= 60) ++writes;
                if (a.ok() && pick >= 60 && pick < 75) ++posted;
                all[i].push_back(ms);
                if (isFeed) feed[i].push_back(ms);
            }
            --running;
        };
        // The devices' threads are started from a thread of their own, so this (main) thread
        // takes what arrives from the first message on: the first ones begin a good while
        // before the last one is made.
        std::thread starter([&] {
            for (int i = 0; i < clients; ++i) workers.emplace_back(drive, i);
        });
        // Meanwhile the devices' messaging clients take what arrives, on this (main) thread.
        std::thread resetter;
        if (resetLines)
            resetter = std::thread([&] {
                while (running > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(700));
                    resetLines->resetOpenedWith("GET /push");
                }
            });
        loop.runUntil([&] { return running.load() == 0; }, kSecondsPerRun + 60);
        starter.join();
        for (auto& w : workers) w.join();
        if (resetter.joinable()) resetter.join();
    }
    const double cpuSeconds = processCpuSeconds() - cpuAtStart;
    const double serverCpuSeconds = server ? processCpuSeconds(server) - serverCpuAtStart : 0;
    int64_t totalSent = 0;
    for (auto s : sent) totalSent += s;
    // Each device's messages go to the next one.
    auto arrived = [&] {
        int64_t got = 0;
        for (int i = 0; i < clients; ++i) {
            const auto& stored = devices[(size_t(i) + 1) % devices.size()]->arrivals->storedAt;
            for (const auto& [id, at] : accepted[i]) got += stored.count(id);
        }
        return got;
    };
    // The last messages are still on their way (and lines are coming back): wait for them (bounded).
    loop.runUntil([&] { return arrived() >= totalSent; }, 20);
    std::vector<double> allMs, feedMs, deliveryMs;
    for (int i = 0; i < clients; ++i) {
        allMs.insert(allMs.end(), all[i].begin(), all[i].end());
        feedMs.insert(feedMs.end(), feed[i].begin(), feed[i].end());
        const auto& stored = devices[(size_t(i) + 1) % devices.size()]->arrivals->storedAt;
        for (const auto& [id, at] : accepted[i])
            if (auto it = stored.find(id); it != stored.end())
                // A copy on the line may be kept before its sender has the answer.
                deliveryMs.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(it->second - at).count()));
    }
    Figures out;
    for (auto& d : devices) {
        out.reordered += d->arrivals->reordered;
        out.twice += d->arrivals->twice;
    }
    out.requests = int64_t(allMs.size());
    out.writes = writes.load();
    out.posted = posted.load();
    out.failures = failures.load();
    out.messages = totalSent;
    out.lost = totalSent - arrived();
    out.resets = resetLines ? resetLines->resets() - resetsAtStart : 0;
    out.median = percentile(allMs, 0.5);
    out.p99 = percentile(allMs, 0.99);
    out.feedMedian = percentile(feedMs, 0.5);
    out.feedP99 = percentile(feedMs, 0.99);
    out.deliveryMedian = percentile(deliveryMs, 0.5);
    out.deliveryP99 = percentile(deliveryMs, 0.99);
    out.cpuSeconds = cpuSeconds;
    out.serverCpuSeconds = serverCpuSeconds;
    for (auto& d : devices) {
        bool closed = false;
        d->im->closeWithCallback([&](bool, fnd::MaybeError) { closed = true; });
        loop.runUntil([&] { return closed; }, 5);
    }
    return out;
}

// `apart`: the devices ran in a child process (else `f.cpuSeconds` is theirs and the server's).
void report(benchmark::State& state, const Figures& f, const std::string& tag, bool apart) {
    // Every answered post is in the store.
    int64_t stored = 0;
    {
        auto& b = bed();
        std::lock_guard lock(b.service->lock());
        QuerySpec q;
        q.className = "TQActivity";
        q.where = Json{{"activityContent", postTextOf(tag)}};
        stored = b.service->records().count(q).value;
    }
    state.counters["requests_per_s"] = double(f.requests) / kSecondsPerRun;
    state.counters["writes_per_s"] = double(f.writes) / kSecondsPerRun;
    state.counters["posts_lost"] = double(f.posted - stored);
    state.counters["median_ms"] = f.median;
    state.counters["p99_ms"] = f.p99;
    state.counters["feed_median_ms"] = f.feedMedian;
    state.counters["feed_p99_ms"] = f.feedP99;
    state.counters["failed"] = double(f.failures);
    state.counters["messages"] = double(f.messages);
    state.counters["lost"] = double(f.lost);
    state.counters["reordered"] = double(f.reordered);
    state.counters["twice"] = double(f.twice);
    state.counters["delivery_median_ms"] = f.deliveryMedian;
    state.counters["delivery_p99_ms"] = f.deliveryP99;
    if (f.resets > 0) state.counters["lines_reset"] = double(f.resets);
    const double perRequest = f.requests > 0 ? 1e6 / double(f.requests) : 0;
    if (!apart) {
        state.counters["process_cpu_us_per_request"] = f.cpuSeconds * perRequest;
    } else {
        state.counters["server_cpu_us_per_request"] = f.serverCpuSeconds * perRequest;
        state.counters["devices_cpu_us_per_request"] = f.cpuSeconds * perRequest;
    }
}

void BM_ServedBackendMixedLoad(benchmark::State& state) {
    static int run = 0;
    const std::string tag = std::to_string(++run);
    auto& b = bed();
    Figures f;
    for (auto _ : state) f = driveClients(b.server->url(), b.root, b.activityIds, int(state.range(0)), tag, 0);
    report(state, f, tag, false);
}

// The devices behind a proxy that resets their push lines every 0.7 s.
void BM_ServedBackendMixedLoadLinesReset(benchmark::State& state) {
    static int run = 0;
    const std::string tag = "reset" + std::to_string(++run);
    auto& b = bed();
    testenv::LineProxy proxy("127.0.0.1", b.server->port());
    Figures f;
    for (auto _ : state) f = driveClients(proxy.url(), b.root, b.activityIds, int(state.range(0)), tag, 0, &proxy);
    report(state, f, tag, false);
}

constexpr const char* kClientsApart = "--clients-apart";

// The devices in a child process (this program, run with kClientsApart): it prints its figures
// as one JSON line.
Figures clientsApart(const std::string& url, const std::string& folder, int clients, const std::string& tag) {
    const std::string idsFile = folder + "/activity-ids.txt";
    {
        std::ofstream ids(idsFile);
        for (const auto& id : bed().activityIds) ids << id << "\n";
    }
    int out[2];
    if (::pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<std::string> args{"/proc/self/exe", kClientsApart, url, folder, idsFile, std::to_string(clients), tag};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, size_t(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    auto line = text.substr(text.rfind('{') == std::string::npos ? text.size() : text.rfind('{'));
    auto parsed = Json::parse(line, nullptr, false);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !parsed.is_object()) std::abort();
    return Figures::fromJson(parsed);
}

void BM_ServedBackendMixedLoadClientsApart(benchmark::State& state) {
    static int run = 0;
    const std::string tag = "apart" + std::to_string(++run);
    auto& b = bed();
    Figures f;
    for (auto _ : state) f = clientsApart(b.server->url(), b.root, int(state.range(0)), tag);
    report(state, f, tag, true);
}

// The child's side: URL FOLDER IDS_FILE CLIENTS TAG.
int runClientsApart(int argc, char** argv) {
    if (argc != 7) return 2;
    const std::string url = argv[2], folder = argv[3], idsFile = argv[4], tag = argv[6];
    const int clients = std::atoi(argv[5]);
    std::vector<std::string> ids;
    std::ifstream in(idsFile);
    for (std::string id; std::getline(in, id);)
        if (!id.empty()) ids.push_back(id);
    if (ids.empty() || clients < 1) return 2;
    const std::string home = folder + "/clients-" + tag;
    std::filesystem::create_directories(home);
    fnd::RunLoop::main().adoptCurrentThread();
    auto settings = fnd::Settings::shared();
    settings->set("app_home", home + "/home");
    settings->set("data_folder", home + "/data");
    settings->set("keychain_folder", home + "/keychain");
    Figures f = driveClients(url, home, ids, clients, tag, ::getppid());
    std::printf("%s\n", f.toJson().dump().c_str());
    std::fflush(stdout);
    return 0;
}

BENCHMARK(BM_ServedBackendMixedLoad)->Arg(1)->Arg(10)->Arg(100)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServedBackendMixedLoadClientsApart)
    ->Arg(1)->Arg(10)->Arg(100)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServedBackendMixedLoadLinesReset)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == kClientsApart) return runClientsApart(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

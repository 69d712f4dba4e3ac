// Writes beside other work, against the embedded service on a database file: devices post while
// others sign up and log in (each derives a password key, on purpose slowly), or download
// photos. The counters show whether the posts wait for that work: posts, logins, sign-ups and
// downloads per second, and the posts' median, p99 and longest wait.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/Percentile.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Value.h"
#include "servercode/AppServerCode.h"

namespace {

using benchfigures::percentile;

using namespace backend;
using Clock = std::chrono::steady_clock;

// Each iteration lasts this long whatever the load, and the rates below divide by it.
constexpr double kSeconds = 3;
constexpr int kPosters = 4;

Request requestOf(const std::string& kind, Json body, const std::string& token = {}) {
    Request r;
    r.kind = kind;
    r.body = std::move(body);
    r.sessionToken = token;
    return r;
}

// Arg 0: the accounts' threads (half signing up, half logging in); arg 1: the threads that
// download a 200 KB photo again and again. Both 0: the posts alone.
void BM_PostsBeside(benchmark::State& state) {
    const int accountThreads = int(state.range(0));
    const int downloadThreads = int(state.range(1));
    // Stopped and deleted however the run ends.
    struct Folder {
        // The process id keeps two runs at the same time out of each other's folder.
        std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("beside-writes-bench-" + std::to_string(::getpid()));
        std::shared_ptr<Service> service;
        Folder() {
            std::filesystem::remove_all(root);
            std::filesystem::create_directories(root);
        }
        // The service stops before its database file is removed; it is null here when opening
        // failed.
        ~Folder() {
            if (service) service->stop();
            std::filesystem::remove_all(root);
        }
    } folder;
    ServiceConfig config;
    config.databasePath = (folder.root / "backend.sqlite").string();
    config.serverCode = servercode::appServerCode();
    auto [opened, error] = Service::open(config);
    if (error) {
        state.SkipWithError(error->description.c_str());
        return;
    }
    folder.service = opened;
    auto& service = folder.service;
    // The posters' accounts and one account the logins are for.
    std::vector<std::string> tokens;
    // Makes five accounts: u0 to u3 post, each with its own token, and u4 is the one the login
    // threads use.
    for (int i = 0; i < kPosters + 1; ++i) {
        auto made = service->handle(requestOf(
            "users.signUp", {{"fields", {{"username", "u" + std::to_string(i)}, {"password", "p" + std::to_string(i)}}}}));
        if (!made.ok()) {
            state.SkipWithError(made.message.c_str());
            return;
        }
        tokens.push_back(made.body["sessionToken"]);
    }
    // The photo travels as base64 because the request body is JSON: 204,800 bytes become 273,068
    // characters. It is stored once, by u0, and the download threads fetch it through the URL the
    // answer gives.
    Request upload = requestOf("files.upload", {{"name", "photo.jpg"}, {"data", fnd::base64::encode(fnd::Data(200 * 1024, 7))}},
                               tokens.front());
    auto uploaded = service->handle(upload);
    if (!uploaded.ok()) {
        state.SkipWithError(uploaded.message.c_str());
        return;
    }
    const std::string photoUrl = uploaded.body["url"];
    for (auto _ : state) {
        std::atomic<bool> running{true};
        std::atomic<int64_t> logins{0}, signUps{0}, downloads{0}, failures{0};
        // One list per poster lets each thread append without a lock, which would itself add to
        // the waits measured. The outer vector must keep its size while the threads run.
        std::vector<std::vector<double>> waits(kPosters);
        std::vector<std::thread> threads;
        for (int i = 0; i < kPosters; ++i)
            threads.emplace_back([&, i] {
                while (running) {
                    auto t0 = Clock::now();
                    auto answer = service->handle(requestOf(
                        "records.save", {{"className", "TQActivity"}, {"changes", {{"activityContent", "post"}, {"isDel", 0}}}},
                        tokens[size_t(i)]));
                    // A refused post's wait is recorded too, so posts_per_s counts every attempt
                    // and is to be read beside the failed counter.
                    waits[size_t(i)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                    if (!answer.ok()) ++failures;
                }
            });
        for (int i = 0; i < accountThreads; ++i)
            threads.emplace_back([&, i] {
                // Thread and round number together give each sign-up a new username, such as s0_0,
                // s0_1 and s2_0, so none is refused as a duplicate within the run.
                for (int n = 0; running; ++n) {
                    // Even threads sign up and odd ones log in: with four, 0 and 2 against 1 and
                    // 3.
                    const bool signUp = i % 2 == 0;
                    auto answer =
                        signUp ? service->handle(requestOf("users.signUp",
                                                           {{"fields", {{"username", "s" + std::to_string(i) + "_" + std::to_string(n)},
                                                                        {"password", "secret"}}}}))
                               : service->handle(requestOf("users.logIn", {{"username", "u" + std::to_string(kPosters)},
                                                                          {"password", "p" + std::to_string(kPosters)}}),
                                                 "10.0.0." + std::to_string(i));
                    if (!answer.ok()) ++failures;
                    else ++(signUp ? signUps : logins);
                }
            });
        for (int i = 0; i < downloadThreads; ++i)
            threads.emplace_back([&] {
                while (running) {
                    // Answered by a direct call in this process, so no socket time enters the
                    // figures.
                    auto response = service->answerHttp(fnd::UrlRequest{"GET", photoUrl, {}, {}, 30});
                    if (response.status != 200) ++failures;
                    else ++downloads;
                }
            });
        std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
        // Each thread finishes the request it is in and then sees the flag. The lists and counters
        // are read only after the joins, when nothing writes to them any more.
        running = false;
        for (auto& t : threads) t.join();
        std::vector<double> all;
        for (auto& w : waits) all.insert(all.end(), w.begin(), w.end());
        state.counters["posts_per_s"] = double(all.size()) / kSeconds;
        state.counters["logins_per_s"] = double(logins) / kSeconds;
        state.counters["signups_per_s"] = double(signUps) / kSeconds;
        state.counters["downloads_per_s"] = double(downloads) / kSeconds;
        state.counters["failed"] = double(failures);
        // percentile sorts the list in place, and the longest wait below relies on that by taking
        // the last element. With 1,000 waits the median is the one at index 500, the p99 at 990
        // and the longest at 999.
        state.counters["post_median_ms"] = percentile(all, 0.5);
        state.counters["post_p99_ms"] = percentile(all, 0.99);
        state.counters["post_longest_ms"] = all.empty() ? 0 : all.back();
    }
}
// The pair 0, 0 is the baseline the other rows are compared with. One iteration is enough since it
// runs for a fixed time, and real time is reported because the main thread mostly sleeps, so its
// CPU time would say little.
BENCHMARK(BM_PostsBeside)
    ->ArgNames({"accounts", "downloads"})
    ->Args({0, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({0, 4})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

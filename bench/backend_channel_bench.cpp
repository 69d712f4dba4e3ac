// A post made into a channel, as the app sends it, in a channel of 0, 10k and 100k posts: the
// channel's count moves by one in the save, so the empty channel is the baseline the others are
// held to (within 1.5×).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/backend/Backend.h"
#include "platform/backend/service/InProcessTransport.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "servercode/AppServerCode.h"

namespace {

using backend::Json;

// Builds the tagged object by which one record refers to another; the posts use it for both their
// creator and their channel.
Json pointer(const std::string& className, const std::string& id) {
    return Json{{"__type", "Pointer"}, {"className", className}, {"objectId", id}};
}

// The store shared by the three benchmark sizes. The constructor signs up a user, saves the
// channels through the service as that user, then writes the posts straight to the records; a
// failed step aborts the process, so no timing is taken on a half-filled store.
struct World {
    std::string root;
    std::shared_ptr<backend::Service> service;
    std::shared_ptr<backend::Client> client;
    std::string sessionToken, userId;
    std::map<int, std::string> channels;  // posts in it → id

    World() {
        // The process id keeps two simultaneous runs in separate folders; the removal that follows
        // clears what an earlier run with the same id may have left.
        root = (std::filesystem::temp_directory_path() / ("channel-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        fnd::RunLoop::main().adoptCurrentThread();
        auto settings = fnd::Settings::shared();
        // These are set before the service config is built from the settings.
        settings->set("app_home", root + "/home");
        settings->set("data_folder", root + "/data");
        settings->set("keychain_folder", root + "/keychain");
        auto config = backend::serviceConfigFromSettings(root + "/channels.sqlite");
        config.serverCode = servercode::appServerCode();
        config.seedDir.clear();
        auto [opened, error] = backend::Service::open(config);
        if (error) std::abort();
        service = opened;
        client = backend::Client::make(std::make_shared<backend::InProcessTransport>(service), root + "/client.json");
        auto made = service->handle(client->makeRequest("users.signUp", {{"fields", {{"username", "poster"}, {"password", "poster-password"}}}}));
        if (!made.ok()) std::abort();
        sessionToken = made.body["sessionToken"];
        userId = made.body["record"]["objectId"];
        for (int posts : {0, 10000, 100000}) {
            auto channel = service->handle(request("records.save", {{"className", "TQChannel"},
                                                                    {"changes", {{"channelName", std::to_string(posts)},
                                                                                 {"creator", pointer("_User", userId)}}}}));
            if (!channel.ok()) std::abort();
            channels[posts] = channel.body["record"]["objectId"];
        }
        // The channels' posts written as the operator, their counts with them.
        std::lock_guard lock(service->lock());
        // One transaction spans the 110,000 posts and the counts, so they are committed together.
        // Declared after the lock, it is also destroyed before the lock is released.
        backend::Transaction tx(service->db());
        // Carried across the channels, so no two posts share a time. The map runs in ascending key
        // order: the 10k channel takes 1449993601 to 1450003600, and the 100k one goes on from
        // 1450003601.
        double at = 1449993600.0;
        for (auto& [posts, id] : channels) {
            for (int i = 0; i < posts; ++i)
                if (service->records()
                        .create("TQActivity",
                                {{"creator", pointer("_User", userId)}, {"activityContent", "post " + std::to_string(i)},
                                 {"isDel", 0}, {"channel", pointer("TQChannel", id)}, {"likes", Json::array()},
                                 {"comments", Json::array()}, {"likeNum", 0}, {"commentNum", 0}, {"hotNum", 0}},
                                at += 1)
                        .error)
                    std::abort();
            // Set outright, once per channel, including 0 for the empty one, so the benchmark's
            // increment starts from a stored number.
            if (service->records().update("TQChannel", id, {{"channelContentSum", posts}}, at).error) std::abort();
        }
        if (tx.commit()) std::abort();
        // Run after the fill, so that SQLite's planner statistics describe the full tables.
        service->db().exec("ANALYZE");
    }
    // The service is stopped before the folder holding its database is removed.
    ~World() {
        service->stop();
        std::filesystem::remove_all(root);
    }

    backend::Request request(std::string kind, Json body) const {
        auto r = client->makeRequest(std::move(kind), std::move(body));
        r.sessionToken = sessionToken;
        return r;
    }
};

// Built on the first call and kept until exit, so posts added by one run are still there for the
// next.
World& world() {
    static World w;
    return w;
}

// The app's post into a channel: a new activity naming it, the channel's count stepped.
void BM_PostIntoChannel(benchmark::State& state) {
    auto& w = world();
    // Throws if an Arg has no matching size in the constructor's list.
    const std::string channel = w.channels.at(int(state.range(0)));
    const auto post = w.request(
        "records.save", {{"className", "TQActivity"},
                         {"changes", {{"creator", pointer("_User", w.userId)}, {"activityContent", "new"}, {"isDel", 0},
                                      {"channel", pointer("TQChannel", channel)}, {"likes", Json::array()},
                                      {"comments", Json::array()}, {"likeNum", 0}, {"commentNum", 0}, {"hotNum", 0}}}});
    // Sends a step, not a total: the 10k channel goes from 10000 to 10001 on the first iteration,
    // and the same request can be reused.
    const auto step = w.request("records.save", {{"className", "TQChannel"},
                                                 {"objectId", channel},
                                                 {"changes", {{"channelContentSum", {{"__op", "Increment"}, {"amount", 1}}}}}});
    // The time per iteration covers both saves. The channel grows as it runs: after 1,000
    // iterations the empty one holds 1,000 posts.
    for (auto _ : state) {
        auto made = w.service->handle(post);
        auto stepped = w.service->handle(step);
        // SkipWithError doesn't leave the body; the loop ends at its next check.
        if (!made.ok() || !stepped.ok()) state.SkipWithError(("post failed: " + made.message + stepped.message).c_str());
        benchmark::DoNotOptimize(made);
    }
}

BENCHMARK(BM_PostIntoChannel)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

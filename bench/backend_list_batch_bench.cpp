// A like and an unlike on a post whose likes hold 100, 1,000 or 10,000 entries, against the
// embedded service on a database file: sent plain (one operation a save, the baseline) or
// wrapped in a Batch (what a device sends when two changes to one list are pending). Both
// should cost the same whatever the list's length.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/backend/service/Service.h"
#include "servercode/AppServerCode.h"

namespace {

using namespace backend;

Json pointer(const std::string& className, const std::string& id) {
    return Json{{"__type", "Pointer"}, {"className", className}, {"objectId", id}};
}
Json op(const char* name, const Json& object) { return Json{{"__op", name}, {"objects", Json::array({object})}}; }

Request requestOf(const std::string& kind, Json body, const std::string& token) {
    Request r;
    r.kind = kind;
    r.body = std::move(body);
    r.sessionToken = token;
    return r;
}

// Arg 0: the likes the post holds; arg 1: 1 when each save sends its two operations in a Batch.
void BM_ListChange(benchmark::State& state) {
    const int64_t entries = state.range(0);
    const bool wrapped = state.range(1) != 0;
    struct Folder {
        std::filesystem::path root = std::filesystem::temp_directory_path() / ("list-batch-bench-" + std::to_string(::getpid()));
        std::shared_ptr<Service> service;
        Folder() {
            std::filesystem::remove_all(root);
            std::filesystem::create_directories(root);
        }
        ~Folder() {
            if (service) service->stop();
            std::filesystem::remove_all(root);
        }
    } folder;
    ServiceConfig config;
    config.databasePath = (folder.root / "backend.sqlite").string();
    // Lists past today's record limits: only the cost of a change is measured.
    config.limits.maxRecordBytes = int64_t(1) << 30;
    config.limits.maxArrayElements = int64_t(1) << 30;
    config.serverCode = servercode::appServerCode();
    auto [opened, error] = Service::open(config);
    if (error) {
        state.SkipWithError(error->description.c_str());
        return;
    }
    folder.service = opened;
    auto& service = folder.service;
    std::string users[2], tokens[2];
    for (int i = 0; i < 2; ++i) {
        auto made = service->handle(requestOf(
            "users.signUp", {{"fields", {{"username", "u" + std::to_string(i)}, {"password", "p" + std::to_string(i)}}}}, {}));
        if (!made.ok()) {
            state.SkipWithError(made.message.c_str());
            return;
        }
        users[i] = made.body["record"]["objectId"];
        tokens[i] = made.body["sessionToken"];
    }
    Json likes = Json::array();
    for (int64_t i = 0; i < entries; ++i) likes.push_back(pointer("_User", "liker" + std::to_string(i)));
    auto post = service->handleAsOperator(
        "records.save", {{"className", "TQActivity"},
                         {"changes", {{"creator", pointer("_User", users[0])}, {"activityContent", "post"}, {"likes", likes}}}});
    if (!post.ok()) {
        state.SkipWithError(post.message.c_str());
        return;
    }
    const std::string postId = post.body["record"]["objectId"];
    const Json me = pointer("_User", users[1]);
    auto save = [&](Json changes) {
        auto answer = service->handle(
            requestOf("records.save", {{"className", "TQActivity"}, {"objectId", postId}, {"changes", std::move(changes)}}, tokens[1]));
        if (!answer.ok()) state.SkipWithError(answer.message.c_str());
    };
    for (auto _ : state) {
        if (wrapped) {
            save({{"likes", {{"__op", "Batch"}, {"ops", Json::array({op("AddUnique", me), op("Remove", me)})}}}});
        } else {
            save({{"likes", op("AddUnique", me)}});
            save({{"likes", op("Remove", me)}});
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);  // operations on the list
}
BENCHMARK(BM_ListChange)
    ->ArgNames({"entries", "wrapped"})
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

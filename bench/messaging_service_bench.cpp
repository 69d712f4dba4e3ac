// The chat service's requests as a device sends them (Service::handle on a file, so reads go
// through the reader pool): an open that takes 10k queued events page by page; the app's
// look-up of its conversation with one other user when each of the two has 10k conversations;
// a history page from the newest end and the middle of one conversation of 1M messages.
// The database goes when it ends.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/messaging/MessagingInbox.h"
#include "platform/backend/service/messaging/MessagingStore.h"
#include "platform/foundation/Settings.h"
#include "servercode/AppServerCode.h"

namespace {

using namespace backend;

constexpr int kQueued = 10000;
constexpr int kConversations = 10000;
constexpr int kMessages = 1000000;
constexpr int64_t kT0 = 1449993600000;

std::filesystem::path benchFolder() {
    return std::filesystem::temp_directory_path() / ("messaging_service_bench_" + std::to_string(::getpid()));
}

struct Device {
    std::string userId, token, installationId;
};

struct Bed {
    std::shared_ptr<Service> service;
    Device alice, bob;
    std::string chat;  // Alice and Bob's conversation, with the 1M messages

    Answer ask(const Device& d, const std::string& kind, Json body) {
        Request r;
        r.kind = kind;
        r.appId = service->config().appId;
        r.clientKey = service->config().clientKey;
        r.sessionToken = d.token;
        r.installationId = d.installationId;
        r.installationSecret = "secret-" + d.installationId;
        r.body = std::move(body);
        return service->handle(r);
    }
    Device signUp(const std::string& name) {
        Device d{"", "", "inst-" + name};
        auto made = ask(d, "users.signUp", {{"fields", {{"username", name}, {"password", "secret"}}}});
        if (!made.ok()) std::abort();
        d.userId = made.body["record"]["objectId"].get<std::string>();
        d.token = made.body["sessionToken"].get<std::string>();
        if (!ask(d, "messaging.open", {{"clientId", d.userId}}).ok()) std::abort();
        return d;
    }
};

Json conversationJson(const std::string& id, const std::vector<std::string>& members, double at) {
    return Json{{"objectId", id}, {"name", nullptr}, {"m", members}, {"attr", {{"type", 0}, {"special", 0}, {"isNew", true}}},
                {"c", members[0]}, {"createdAt", at}, {"updatedAt", at}};
}

bool bedMade = false;

Bed& bed() {
    static Bed b = [] {
        bedMade = true;
        Bed made;
        std::filesystem::create_directories(benchFolder());
        auto settings = fnd::Settings::shared();
        settings->set("app_home", (benchFolder() / "home").string());
        auto config = serviceConfigFromSettings((benchFolder() / "backend.sqlite").string());
        config.serverCode = servercode::appServerCode();
        config.seedDir.clear();
        made.service = Service::open(config).first;
        if (!made.service) std::abort();
        made.alice = made.signUp("alice");
        made.bob = made.signUp("bob");
        std::lock_guard lock(made.service->lock());
        auto& db = made.service->db();
        MessagingStore store(db);
        Transaction tx(db);
        // Each of the two with 10k conversations of others; theirs made in the middle.
        for (int i = 0; i < kConversations; ++i) {
            const std::string n = std::to_string(i);
            store.insertConversation(conversationJson("a" + n, {made.alice.userId, "other-a" + n}, 1000.0 + i));
            store.insertConversation(conversationJson("b" + n, {made.bob.userId, "other-b" + n}, 1000.0 + i));
            if (i == kConversations / 2) {
                made.chat = "theirs";
                store.insertConversation(conversationJson(made.chat, {made.alice.userId, made.bob.userId}, 1000.0 + i));
            }
        }
        for (int i = 0; i < kMessages; ++i)
            store.insertMessage(Json{{"id", "m" + std::to_string(i)},
                                     {"conv", made.chat},
                                     {"from", made.bob.userId},
                                     {"content", "{\"_qztype\":-1,\"_qztext\":\"消息 " + std::to_string(i) + "\"}"},
                                     {"timestamp", kT0 + i / 2},
                                     {"receipt", false}});
        if (tx.commit()) std::abort();
        return made;
    }();
    return b;
}

// An open that finds 10k events waiting and takes them all, a page at a time, each page
// acknowledging the one before.
void BM_OpenWithQueuedEvents(benchmark::State& state) {
    auto& b = bed();
    int64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::lock_guard lock(b.service->lock());
            MessagingInbox inbox(b.service->db());
            Transaction tx(b.service->db());
            MessagingInbox::Numbered numbered;
            for (int i = 0; i < kQueued; ++i)
                if (inbox.queue(b.alice.userId, "message", "m" + std::to_string(kMessages - 1 - i), 0, 1 << 30, numbered))
                    std::abort();
            if (tx.commit()) std::abort();
        }
        state.ResumeTiming();
        size_t taken = 0;
        auto page = b.ask(b.alice, "messaging.open", {{"clientId", b.alice.userId}});
        for (pages = 1;; ++pages) {
            if (!page.ok()) {
                state.SkipWithError(page.message.c_str());
                break;
            }
            taken += page.body["pending"].size();
            if (!page.body.value("more", false)) break;
            page = b.ask(b.alice, "messaging.pending", {{"upTo", page.body["pending"].back()["seq"]}});
        }
        if (taken != size_t(kQueued)) state.SkipWithError("events lost");
        state.PauseTiming();
        if (page.ok() && !b.ask(b.alice, "messaging.received", {{"upTo", page.body.value("through", int64_t(0))}}).ok())
            state.SkipWithError("not acknowledged");
        state.ResumeTiming();
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_OpenWithQueuedEvents)->Unit(benchmark::kMillisecond)->Iterations(5);

// The app's look-up of its conversation with the other one.
void BM_AppLookUpAmongTenThousand(benchmark::State& state) {
    auto& b = bed();
    Json where{{"attr.type", {{"$eq", 0}}}, {"attr.special", {{"$eq", 0}}}, {"m", {{"$all", {b.alice.userId, b.bob.userId}}}}};
    for (auto _ : state) {
        auto found = b.ask(b.alice, "messaging.queryConversations", {{"where", where}});
        if (!found.ok() || found.body["results"].size() != 1 || found.body["results"][0]["objectId"] != b.chat)
            state.SkipWithError("not found");
    }
}
BENCHMARK(BM_AppLookUpAmongTenThousand)->Unit(benchmark::kMicrosecond);

// A history page of 20 from the newest end (arg 100) or the middle (arg 50) of 1M messages.
void BM_HistoryPageOfAMillion(benchmark::State& state) {
    auto& b = bed();
    Json body{{"conv", b.chat}, {"limit", 20}};
    if (state.range(0) != 100) {
        const int at = kMessages * int(state.range(0)) / 100;
        body["beforeId"] = "m" + std::to_string(at);
        body["beforeTimestamp"] = kT0 + at / 2;
    }
    for (auto _ : state) {
        auto page = b.ask(b.alice, "messaging.history", body);
        if (!page.ok() || page.body["messages"].size() != 20) state.SkipWithError("short page");
    }
}
BENCHMARK(BM_HistoryPageOfAMillion)->Arg(100)->Arg(50)->ArgName("at_percent")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (bedMade) bed().service->stop();
    std::error_code ignored;
    std::filesystem::remove_all(benchFolder(), ignored);
    benchmark::Shutdown();
    return 0;
}

// The service's chat history (MessagingStore::history): a page of 20 from the newest end, the
// middle and the oldest end of conversations of 10k, 100k and 1M messages. Goal: a page from
// anywhere in 1M messages under 1 ms. The database goes when it ends.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/messaging/MessagingStore.h"

namespace {

constexpr int64_t kT0 = 1449993600000;
constexpr int64_t kPage = 20;
const int kSizes[] = {10000, 100000, 1000000};

std::filesystem::path benchFolder() {
    return std::filesystem::temp_directory_path() / ("messaging_history_bench_" + std::to_string(::getpid()));
}

std::string conversationOf(int64_t size) { return "conv-" + std::to_string(size); }
std::string idAt(int64_t i, int64_t size) { return "m" + std::to_string(i) + "-" + std::to_string(size); }

struct History {
    std::unique_ptr<backend::Database> db;
    std::unique_ptr<backend::MessagingStore> store;
};

// Every conversation in one file; two messages share each millisecond, so pages end inside runs
// of equal timestamps.
History& history() {
    static History h = [] {
        History made;
        std::filesystem::create_directories(benchFolder());
        made.db = backend::Database::open((benchFolder() / "messaging.sqlite").string()).first;
        made.store = std::make_unique<backend::MessagingStore>(*made.db);
        made.store->createSchema();
        made.db->exec("BEGIN");
        for (int size : kSizes) {
            for (int i = 0; i < size; ++i)
                made.store->insertMessage(backend::Json{{"id", idAt(i, size)},
                                                        {"conv", conversationOf(size)},
                                                        {"from", "alice"},
                                                        {"content", "{\"_qztype\":-1,\"_qztext\":\"消息 " + std::to_string(i) + "\"}"},
                                                        {"timestamp", kT0 + i / 2},
                                                        {"receipt", false}});
        }
        made.db->exec("COMMIT");
        return made;
    }();
    return h;
}

// arg 0: conversation size; arg 1: where the page ends, in hundredths of the conversation
// (100: the newest page, asked with no message id).
void BM_HistoryPage(benchmark::State& state) {
    auto& h = history();
    int64_t size = state.range(0), at = size * state.range(1) / 100;
    auto conv = conversationOf(size);
    bool newest = state.range(1) == 100;
    std::string beforeId = newest ? "" : idAt(at, size);
    int64_t beforeTime = newest ? INT64_MAX : kT0 + at / 2;
    for (auto _ : state) {
        auto page = h.store->history(conv, beforeTime, beforeId, kPage);
        if (page.size() != size_t(kPage)) state.SkipWithError("short page");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_HistoryPage)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 50, 100}})
    ->ArgNames({"messages", "at_percent"})
    ->Unit(benchmark::kMicrosecond);

void removeBenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(benchFolder(), ignored);
}

}  // namespace

int main(int argc, char** argv) {
    std::atexit(removeBenchFolder);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

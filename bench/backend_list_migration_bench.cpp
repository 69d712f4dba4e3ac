// Opening a store whose activities keep their likes and comments in the documents (the layout
// before the lists had rows of their own): the open moves every list to its rows. Measured at
// 10k, 100k and 1M activities (the last opened once), each with 3 likes and a comment, against
// the open of the same store already brought over (the baseline). The older store's open also
// settles every post's counters against its lists, once. "peak_MB": how far the process's resident memory rose
// above where it stood before the open: documents read a batch at a time keep it to SQLite's
// caches and one batch, not the whole store's text.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "platform/backend/service/Service.h"
#include "servercode/AppServerCode.h"
#include "tests/backend/OldStoreLayout.h"

namespace {

namespace fs = std::filesystem;

fs::path folder() { return fs::temp_directory_path() / ("list_migration_bench_" + std::to_string(::getpid())); }

// The folder does not outlive the run.
struct Folder {
    Folder() { fs::create_directories(folder()); }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(folder(), ignored);
    }
};

backend::ServiceConfig configFor(const fs::path& path) {
    backend::ServiceConfig config;
    config.databasePath = path.string();
    config.serverCode = servercode::appServerCode();
    return config;
}

backend::Json pointer(const std::string& cls, const std::string& id) {
    return {{"__type", "Pointer"}, {"className", cls}, {"objectId", id}};
}

// The store of `activities` in the older layout, and the same brought over; made once per size.
struct Stores {
    fs::path older, current;
};

const Stores& stores(int64_t activities) {
    static std::map<int64_t, Stores> made;
    auto it = made.find(activities);
    if (it != made.end()) return it->second;
    const std::string n = std::to_string(activities);
    Stores out{folder() / ("older_" + n + ".sqlite"), folder() / ("current_" + n + ".sqlite")};
    {
        auto [svc, error] = backend::Service::open(configFor(out.current));
        if (error) throw std::runtime_error(error->description);
        std::lock_guard lock(svc->lock());
        backend::Transaction tx(svc->db());
        for (int64_t i = 0; i < activities; ++i) {
            backend::Json likes = backend::Json::array();
            for (int64_t k = 0; k < 3; ++k) likes.push_back(pointer("_User", "user" + std::to_string((i + k) % 5000)));
            backend::Json fields{{"activityContent", "第" + std::to_string(i) + "条动态，今天天气不错"},
                                 {"creator", pointer("_User", "user" + std::to_string(i % 5000))},
                                 {"isDel", 0},
                                 {"isSpecial", int(i % 2)},
                                 {"likes", likes},
                                 {"comments", backend::Json::array({pointer("TQComment", "c" + std::to_string(i))})},
                                 {"likeNum", 3},
                                 {"commentNum", 1},
                                 {"hotNum", 4}};
            if (auto r = svc->records().create("TQActivity", fields, 1000.0 + double(i)); r.error)
                throw std::runtime_error(r.error->description);
        }
        tx.commit();
    }
    fs::copy_file(out.current, out.older);
    sqlite3* db = nullptr;
    sqlite3_open(out.older.c_str(), &db);
    const std::string error = backendtest::toWholeDocuments(db, "TQActivity");
    // A store that old also predates the counters' settling, which its first open makes too.
    sqlite3_exec(db, "DELETE FROM meta WHERE key = 'counters_settled'", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (!error.empty()) throw std::runtime_error(error);
    return made[activities] = out;
}

// The kB of a /proc/self/status line ("VmRSS:", "VmHWM:").
int64_t statusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
    return 0;
}

// Resets the process's peak resident size to what it holds now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void openStore(benchmark::State& state, bool older) {
    static Folder cleanup;
    const auto& made = stores(state.range(0));
    const fs::path work = folder() / "work.sqlite";
    double peakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(work.string() + suffix);
        fs::copy_file(older ? made.older : made.current, work);
        resetPeak();
        const int64_t base = statusKb("VmRSS:");
        state.ResumeTiming();
        auto [svc, error] = backend::Service::open(configFor(work));
        state.PauseTiming();
        if (error) {
            state.SkipWithError(error->description.c_str());
            break;
        }
        peakMb = std::max(peakMb, double(statusKb("VmHWM:") - base) / 1024.0);
        svc->stop();
        svc.reset();
        state.ResumeTiming();
    }
    state.counters["activities_per_s"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                            benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMb;
}

void BM_OpenBringingListsOver(benchmark::State& state) { openStore(state, true); }
void BM_OpenBroughtOver(benchmark::State& state) { openStore(state, false); }

BENCHMARK(BM_OpenBringingListsOver)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpenBroughtOver)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpenBringingListsOver)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OpenBroughtOver)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Parsing a request's JSON: one object of N keys (10k, 100k, 1M) read by the backend's parser
// (the keys of an object past its first few in a hash table, no key cap, to show the cost stays linear), and, for comparison, by
// the ordered JSON type's own parser, which scans the object for every new key (n²; run only
// up to 100k keys, 1M would take about half an hour). Also the refusal of the same text under
// a request's limits (1,000 keys per object), which stops at the 1,001st key. And the text
// devices read most: an answer of N feed records (5, 20, 100) under the answers' limits.
// Counters: keys per second, bytes per second, and the tree's peak heap bytes per text byte.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

#include "platform/backend/protocol/JsonParser.h"

namespace {

using namespace backend;

std::string objectOfKeys(int64_t count) {
    std::string text = "{";
    text.reserve(size_t(count) * 16);
    for (int64_t i = 0; i < count; ++i) text += (i ? ",\"key" : "\"key") + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}

// Heap in use now (bytes), from the allocator's own count.
size_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void report(benchmark::State& state, const std::string& text, size_t treeBytes) {
    state.counters["keys/s"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(text.size()) * int64_t(state.iterations()));
    state.counters["tree_bytes_per_text_byte"] = double(treeBytes) / double(text.size());
}

void BM_ParseObject_Linear(benchmark::State& state) {
    const std::string text = objectOfKeys(state.range(0));
    const JsonParseLimits noKeyCap{limits::kMaxRequestDepth, 0, 0};
    size_t treeBytes = 0;
    for (auto _ : state) {
        size_t before = heapInUse();
        auto parsed = parseJson(text, noKeyCap);
        treeBytes = heapInUse() - before;
        if (!parsed.ok() || parsed.value.size() != size_t(state.range(0))) state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(parsed);
    }
    report(state, text, treeBytes);
}
BENCHMARK(BM_ParseObject_Linear)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ParseObject_RequestLimitsRefuse(benchmark::State& state) {
    const std::string text = objectOfKeys(state.range(0));
    for (auto _ : state) {
        auto parsed = parseJson(text);
        if (parsed.ok()) state.SkipWithError("an object over the key cap was taken");
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(int64_t(text.size()) * int64_t(state.iterations()));
}
BENCHMARK(BM_ParseObject_RequestLimitsRefuse)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// An answer to a feed query as the server writes it: N posts, each with its maker's pointer and
// copies, its likes and counters.
std::string feedAnswer(int64_t records) {
    Json results = Json::array();
    for (int64_t i = 0; i < records; ++i) {
        const std::string id = "a" + std::to_string(100000 + i);
        Json likes = Json::array();
        for (int l = 0; l < 3; ++l)
            likes.push_back(Json{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", "u" + std::to_string(l)}});
        results.push_back(Json{{"__type", "Object"}, {"className", "TQActivity"}, {"objectId", id},
                               {"createdAt", "2015-12-13T08:00:00.000Z"}, {"updatedAt", "2015-12-13T08:00:00.000Z"},
                               {"activityContent", "今天天气不错 #" + std::to_string(i)}, {"isDel", 0}, {"isSpecial", 0},
                               {"creatorGender", 1}, {"creatorLocation", "北京"}, {"creatorName", "旅行者"},
                               {"creatorAvatar", "https://files.example/avatar.png"}, {"likes", likes}, {"likeNum", 3},
                               {"hotNum", 3}, {"commentNum", 0},
                               {"creator", Json{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", "maker"}}}});
    }
    return Json{{"results", results}}.dump();
}

void BM_ParseAnswer_FeedRecords(benchmark::State& state) {
    const std::string text = feedAnswer(state.range(0));
    for (auto _ : state) {
        auto parsed = parseJson(text, JsonParseLimits::forAnswers());
        if (!parsed.ok()) state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(int64_t(text.size()) * int64_t(state.iterations()));
}
BENCHMARK(BM_ParseAnswer_FeedRecords)->Arg(5)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_ParseObject_LibraryScan(benchmark::State& state) {
    const std::string text = objectOfKeys(state.range(0));
    size_t treeBytes = 0;
    for (auto _ : state) {
        size_t before = heapInUse();
        auto parsed = Json::parse(text);
        treeBytes = heapInUse() - before;
        benchmark::DoNotOptimize(parsed);
    }
    report(state, text, treeBytes);
}
BENCHMARK(BM_ParseObject_LibraryScan)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

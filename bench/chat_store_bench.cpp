// The chat store against raw sqlite3 running the same statements on the same schema:
// inserting 100k messages one by one, loading a page of 20 from the middle of a
// 100k-message conversation, and the room list of 10 rooms over 100k messages (goal: under
// 1 ms) against the statement that grouped every message. The databases go when it ends.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sqlite3.h>

#include "app/service/chat/CDStorage.h"
#include "platform/backend/messaging/TextMessage.h"

namespace {

constexpr int kMessages = 100000;
constexpr int64_t kT0 = 1449993600000;

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS `msgs` (`id` INTEGER PRIMARY KEY AUTOINCREMENT,`msg_id` VARCHAR(63) UNIQUE NOT "
    "NULL,`convid` VARCHAR(63) NOT NULL,`object` BLOB NOT NULL,`time` VARCHAR(63) NOT NULL);"
    "CREATE TABLE IF NOT EXISTS `rooms` (`id` INTEGER PRIMARY KEY AUTOINCREMENT,`convid` VARCHAR(63) UNIQUE NOT "
    "NULL,`unread_count` INTEGER DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS `msgs_convid_time` ON `msgs` (`convid`,`time`);";
const char* kInsert = "INSERT INTO msgs (msg_id,convid,object,time) VALUES(?,?,?,?)";
const char* kPage = "select * from msgs where convid=? and time<? order by time desc limit ?";

const std::string& benchFolder() {
    static const std::string dir =
        (std::filesystem::temp_directory_path() / ("chat_store_bench_" + std::to_string(::getpid()))).string();
    return dir;
}

std::string benchHome() {
    static std::string home = [] {
        std::filesystem::create_directories(benchFolder());
        ::setenv("APP_APP_HOME", benchFolder().c_str(), 1);
        return benchFolder();
    }();
    return home;
}

backend::TypedMessagePtr message(int i, const std::string& conv) {
    auto m = backend::TextMessage::messageWithText("消息内容 message " + std::to_string(i));
    m->setMessageId("msg" + std::to_string(i) + conv);
    m->setConversationId(conv);
    m->setClientId("5f2a9c0d1e");
    m->setSendTimestamp(kT0 + i);
    m->setStatus(backend::MessageStatus::Sent);
    m->setContent(m->encodeContent());
    return m;
}

sqlite3* openRaw(const std::string& name) {
    auto path = benchHome() + "/" + name;
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The store's connection settings.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    return db;
}

void rawInsert(sqlite3_stmt* st, const std::string& id, const std::string& conv, const fnd::Data& blob, int64_t time) {
    std::string t = std::to_string(time);
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, id.data(), int(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, conv.data(), int(conv.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 3, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, t.data(), int(t.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
}

// --- inserting one by one ---

void BM_InsertStore(benchmark::State& state) {
    benchHome();
    std::filesystem::remove(CDStorage::sharedInstance()->dbPathWithUserId("insert"));
    auto store = std::make_shared<CDStorage>();
    store->setupWithUserId("insert");
    int i = 0;
    for (auto _ : state) {
        auto m = message(i++, "conv-insert");
        benchmark::DoNotOptimize(store->insertMsg(*m));
    }
}
BENCHMARK(BM_InsertStore)->Iterations(kMessages)->Unit(benchmark::kMicrosecond);

// The same work without the store: the message is built and archived the same way, then
// bound to the same statement by hand.
void BM_InsertRaw(benchmark::State& state) {
    sqlite3* db = openRaw("raw_insert");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
    int i = 0;
    for (auto _ : state) {
        auto m = message(i++, "conv-insert");
        rawInsert(st, m->messageId(), m->conversationId(), m->archive(), m->sendTimestamp());
        benchmark::DoNotOptimize(sqlite3_last_insert_rowid(db));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_InsertRaw)->Iterations(kMessages)->Unit(benchmark::kMicrosecond);

// --- a page of 20 from the middle of 100k ---

struct PageData {
    std::shared_ptr<CDStorage> store;
    sqlite3* raw = nullptr;
};

PageData& pageData() {
    static PageData data = [] {
        PageData d;
        benchHome();
        d.raw = openRaw("raw_page");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(d.raw, kInsert, -1, &st, nullptr);
        sqlite3_exec(d.raw, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kMessages; ++i) {
            auto m = message(i, "conv-page");
            rawInsert(st, m->messageId(), m->conversationId(), m->archive(), m->sendTimestamp());
        }
        sqlite3_exec(d.raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(st);
        // The store reads a copy of the same file.
        auto path = CDStorage::sharedInstance()->dbPathWithUserId("page");
        std::filesystem::remove(path);
        sqlite3_exec(d.raw, ("VACUUM INTO '" + path + "'").c_str(), nullptr, nullptr, nullptr);
        d.store = std::make_shared<CDStorage>();
        d.store->setupWithUserId("page");
        return d;
    }();
    return data;
}

// The raw side of the page: the store's statement on the raw copy, bound to the middle page.
sqlite3_stmt* preparePage() {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(pageData().raw, kPage, -1, &st, nullptr);
    return st;
}

void bindPage(sqlite3_stmt* st) {
    static const std::string conv = "conv-page", maxTime = std::to_string(kT0 + kMessages / 2);
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, conv.data(), int(conv.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, maxTime.data(), int(maxTime.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, 20);
}

// The archived message of the current row.
fnd::Data objectBlob(sqlite3_stmt* st) {
    auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, 3));
    return fnd::Data(bytes, bytes + sqlite3_column_bytes(st, 3));
}

void BM_PageStore(benchmark::State& state) {
    auto& d = pageData();
    for (auto _ : state) {
        auto page = d.store->getMsgsWithConvid("conv-page", kT0 + kMessages / 2, 20);
        if (!page || page->size() != 20) state.SkipWithError("short page");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_PageStore)->Unit(benchmark::kMicrosecond);

// Raw: the same statement, each row's object read and unarchived into a message, the list
// reversed, as the store answers it.
void BM_PageRaw(benchmark::State& state) {
    sqlite3_stmt* st = preparePage();
    for (auto _ : state) {
        bindPage(st);
        std::vector<backend::TypedMessagePtr> page;
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (auto m = backend::TypedMessage::unarchive(objectBlob(st))) page.push_back(std::move(m));
        }
        std::reverse(page.begin(), page.end());
        if (page.size() != 20) state.SkipWithError("short page");
        benchmark::DoNotOptimize(page);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_PageRaw)->Unit(benchmark::kMicrosecond);

// For scale: the SQL alone (rows stepped, blobs copied, nothing decoded).
void BM_PageRawSqlOnly(benchmark::State& state) {
    sqlite3_stmt* st = preparePage();
    for (auto _ : state) {
        bindPage(st);
        std::vector<fnd::Data> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            rows.push_back(objectBlob(st));
        }
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_PageRawSqlOnly)->Unit(benchmark::kMicrosecond);

// --- the room list: 10 rooms over 100k messages ---

constexpr int kRooms = 10;
// The statement the store used before: it groups every stored message.
const char* kWrittenRoomList =
    "SELECT * FROM rooms LEFT JOIN (SELECT msgs.object,MAX(time) as time ,msgs.convid as msg_convid FROM msgs GROUP "
    "BY msgs.convid) ON rooms.convid=msg_convid ORDER BY time DESC";

PageData& roomData() {
    static PageData data = [] {
        PageData d;
        benchHome();
        d.raw = openRaw("raw_rooms");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(d.raw, kInsert, -1, &st, nullptr);
        sqlite3_exec(d.raw, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kMessages; ++i) {
            auto m = message(i, "room" + std::to_string(i % kRooms));
            rawInsert(st, m->messageId(), m->conversationId(), m->archive(), m->sendTimestamp());
        }
        for (int r = 0; r < kRooms; ++r)
            sqlite3_exec(d.raw, ("INSERT INTO rooms (convid) VALUES('room" + std::to_string(r) + "')").c_str(), nullptr,
                         nullptr, nullptr);
        sqlite3_exec(d.raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(st);
        auto path = CDStorage::sharedInstance()->dbPathWithUserId("rooms");
        std::filesystem::remove(path);
        sqlite3_exec(d.raw, ("VACUUM INTO '" + path + "'").c_str(), nullptr, nullptr, nullptr);
        d.store = std::make_shared<CDStorage>();
        d.store->setupWithUserId("rooms");
        return d;
    }();
    return data;
}

void BM_RoomsStore(benchmark::State& state) {
    auto& d = roomData();
    for (auto _ : state) {
        auto rooms = d.store->getRooms();
        if (rooms.size() != kRooms || !rooms.front()->lastMsg) state.SkipWithError("wrong room list");
        benchmark::DoNotOptimize(rooms);
    }
}
BENCHMARK(BM_RoomsStore)->Unit(benchmark::kMicrosecond);

// For scale: the grouping statement on the raw copy, each room's message unarchived.
void BM_RoomsWrittenStatement(benchmark::State& state) {
    auto& d = roomData();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.raw, kWrittenRoomList, -1, &st, nullptr);
    for (auto _ : state) {
        sqlite3_reset(st);
        std::vector<backend::TypedMessagePtr> last;
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, 3));
            last.push_back(backend::TypedMessage::unarchive(fnd::Data(bytes, bytes + sqlite3_column_bytes(st, 3))));
        }
        if (last.size() != kRooms) state.SkipWithError("wrong room list");
        benchmark::DoNotOptimize(last);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_RoomsWrittenStatement)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The databases made here (a few hundred MB) do not outlive the run.
    std::error_code ignored;
    std::filesystem::remove_all(benchFolder(), ignored);
    return 0;
}

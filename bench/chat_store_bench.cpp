// The chat store against raw sqlite3: inserting 100k messages one by one; the pages the chat
// screen really asks for (the newest page of a conversation and the page before a shown
// message) in conversations of 10k, 100k and 1M messages, end to end and split into the SQL
// and the decoding; and the room list over 100k messages in 10, 100 and 1000 rooms.
// Goals: a page under 1 ms at 1M messages, within 1.5x of hand-written SQL on the best index
// for its SQL and within 2x of that SQL plus a plain decode of the same rows end to end; the
// room list of 1000 rooms under 1 ms. The databases go when it ends.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <sqlite3.h>

#include "app/service/chat/CDStorage.h"
#include "app/service/chat/CDStorageStatements.h"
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

// --- the chat screen's pages in conversations of 10k, 100k and 1M messages ---

constexpr int kPage = 20;

// A store on a file and a raw connection beside it.
struct PageData {
    std::shared_ptr<CDStorage> store;
    sqlite3* raw = nullptr;
};
const int kConversationSizes[] = {10000, 100000, 1000000};

std::string conversationOf(int64_t size) { return "conv-" + std::to_string(size); }

// One file, one conversation per size, written the way the app writes it (today's statements),
// then opened by the store. `raw` reads the same file beside it.
// A new store file at `path` (any old one removed) with the chat schema, open for raw writes.
sqlite3* freshStore(const std::string& path) {
    std::filesystem::remove(path);
    sqlite3* writer = nullptr;
    sqlite3_open_v2(path.c_str(), &writer, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(writer, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(writer, kSchema, nullptr, nullptr, nullptr);
    return writer;
}

PageData& pageData() {
    static PageData data = [] {
        PageData d;
        benchHome();
        auto path = CDStorage::sharedInstance()->dbPathWithUserId("pages");
        sqlite3* writer = freshStore(path);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(writer, kInsert, -1, &st, nullptr);
        sqlite3_exec(writer, "BEGIN", nullptr, nullptr, nullptr);
        for (int size : kConversationSizes) {
            auto conv = conversationOf(size);
            for (int i = 0; i < size; ++i) {
                auto m = message(i, conv);
                rawInsert(st, m->messageId(), conv, m->archive(), m->sendTimestamp());
            }
        }
        sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(st);
        sqlite3_close(writer);
        d.store = std::make_shared<CDStorage>();
        d.store->setupWithUserId("pages");
        sqlite3_open_v2(path.c_str(), &d.raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        return d;
    }();
    return data;
}

// The place of the page before a message: the middle of the conversation.
int64_t middleOf(int64_t size) { return size / 2; }
std::string idAt(int64_t i, int64_t size) { return "msg" + std::to_string(i) + conversationOf(size); }

void checkPage(benchmark::State& state, const std::optional<std::vector<backend::TypedMessagePtr>>& page) {
    if (!page || page->size() != size_t(kPage)) state.SkipWithError("short page");
}

void BM_StoreNewestPage(benchmark::State& state) {
    auto& d = pageData();
    auto conv = conversationOf(state.range(0));
    for (auto _ : state) {
        auto page = d.store->getNewestMsgsWithConvid(conv, kPage);
        checkPage(state, page);
        benchmark::DoNotOptimize(page);
    }
}

void BM_StorePageBefore(benchmark::State& state) {
    auto& d = pageData();
    auto size = state.range(0);
    auto conv = conversationOf(size);
    auto id = idAt(middleOf(size), size);
    for (auto _ : state) {
        auto page = d.store->getMsgsWithConvid(conv, kT0 + middleOf(size), id, kPage);
        checkPage(state, page);
        if (page && !page->empty() && page->back()->messageId() != idAt(middleOf(size) - 1, size))
            state.SkipWithError("wrong page");
        benchmark::DoNotOptimize(page);
    }
}

// Hand-written SQL on the best index these rows have: 13-digit times sort as text as they do as
// numbers, so the (convid,time) index gives the pages in order. Rows stepped, blobs copied.
const char* kHandNewest = "SELECT object FROM msgs WHERE convid=? ORDER BY time DESC LIMIT ?";
const char* kHandBefore = "SELECT object FROM msgs WHERE convid=? AND time<? ORDER BY time DESC LIMIT ?";

std::vector<fnd::Data> stepBlobs(sqlite3_stmt* st) {
    std::vector<fnd::Data> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
        rows.emplace_back(bytes, bytes + sqlite3_column_bytes(st, 0));
    }
    return rows;
}

void BM_HandNewestSql(benchmark::State& state) {
    auto& d = pageData();
    auto conv = conversationOf(state.range(0));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.raw, kHandNewest, -1, &st, nullptr);
    for (auto _ : state) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, conv.data(), int(conv.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 2, kPage);
        auto rows = stepBlobs(st);
        if (rows.size() != size_t(kPage)) state.SkipWithError("short page");
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(st);
}

void BM_HandPageBeforeSql(benchmark::State& state) {
    auto& d = pageData();
    auto size = state.range(0);
    auto conv = conversationOf(size);
    auto before = std::to_string(kT0 + middleOf(size));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.raw, kHandBefore, -1, &st, nullptr);
    for (auto _ : state) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, conv.data(), int(conv.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, before.data(), int(before.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 3, kPage);
        auto rows = stepBlobs(st);
        if (rows.size() != size_t(kPage)) state.SkipWithError("short page");
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(st);
}

// A plain decode of the same bytes: the newest page's 20 archives unarchived, nothing else.
void BM_PageDecodeOnly(benchmark::State& state) {
    auto& d = pageData();
    auto conv = conversationOf(state.range(0));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.raw, kHandNewest, -1, &st, nullptr);
    sqlite3_bind_text(st, 1, conv.data(), int(conv.size()), SQLITE_STATIC);
    sqlite3_bind_int(st, 2, kPage);
    auto blobs = stepBlobs(st);
    sqlite3_finalize(st);
    for (auto _ : state) {
        std::vector<backend::TypedMessagePtr> page;
        for (const auto& blob : blobs) page.push_back(backend::TypedMessage::unarchive(blob));
        if (page.size() != size_t(kPage) || !page.back()) state.SkipWithError("unreadable page");
        benchmark::DoNotOptimize(page);
    }
}

void conversationSizes(benchmark::internal::Benchmark* b) {
    for (int size : kConversationSizes) b->Arg(size);
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_StoreNewestPage)->Apply(conversationSizes);
BENCHMARK(BM_HandNewestSql)->Apply(conversationSizes);
BENCHMARK(BM_StorePageBefore)->Apply(conversationSizes);
BENCHMARK(BM_HandPageBeforeSql)->Apply(conversationSizes);
BENCHMARK(BM_PageDecodeOnly)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// --- the room list: 100k messages in 10, 100 and 1000 rooms ---

// The statement the store used before: it groups every stored message.
const char* kWrittenRoomList =
    "SELECT * FROM rooms LEFT JOIN (SELECT msgs.object,MAX(time) as time ,msgs.convid as msg_convid FROM msgs GROUP "
    "BY msgs.convid) ON rooms.convid=msg_convid ORDER BY time DESC";

PageData& roomData(int rooms) {
    static std::map<int, PageData> byCount;
    auto found = byCount.find(rooms);
    if (found != byCount.end()) return found->second;
    PageData d;
    benchHome();
    auto name = "rooms" + std::to_string(rooms);
    auto path = CDStorage::sharedInstance()->dbPathWithUserId(name);
    sqlite3* writer = freshStore(path);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(writer, kInsert, -1, &st, nullptr);
    sqlite3_exec(writer, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kMessages; ++i) {
        auto m = message(i, "room" + std::to_string(i % rooms));
        rawInsert(st, m->messageId(), m->conversationId(), m->archive(), m->sendTimestamp());
    }
    for (int r = 0; r < rooms; ++r)
        sqlite3_exec(writer, ("INSERT INTO rooms (convid) VALUES('room" + std::to_string(r) + "')").c_str(), nullptr,
                     nullptr, nullptr);
    sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    sqlite3_close(writer);
    d.store = std::make_shared<CDStorage>();
    d.store->setupWithUserId(name);
    sqlite3_open_v2(path.c_str(), &d.raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    return byCount.emplace(rooms, d).first->second;
}

void BM_RoomsStore(benchmark::State& state) {
    auto rooms = int(state.range(0));
    auto& d = roomData(rooms);
    for (auto _ : state) {
        auto list = d.store->getRooms();
        if (list.size() != size_t(rooms) || !list.front()->lastMsg) state.SkipWithError("wrong room list");
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_RoomsStore)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// For scale: the store's room-list statement on the raw copy, rows stepped and blobs copied,
// nothing decoded; and the decoding alone of the same rooms' newest messages.
void BM_RoomsSqlOnly(benchmark::State& state) {
    auto rooms = int(state.range(0));
    auto& d = roomData(rooms);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.raw, cdstorage::kSelectRooms, -1, &st, nullptr);
    for (auto _ : state) {
        sqlite3_reset(st);
        std::vector<fnd::Data> blobs;
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, 3));
            blobs.emplace_back(bytes, bytes + sqlite3_column_bytes(st, 3));
        }
        if (blobs.size() != size_t(rooms)) state.SkipWithError("wrong room list");
        benchmark::DoNotOptimize(blobs);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_RoomsSqlOnly)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_RoomsDecodeOnly(benchmark::State& state) {
    auto rooms = int(state.range(0));
    auto& d = roomData(rooms);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.raw, cdstorage::kSelectRooms, -1, &st, nullptr);
    std::vector<fnd::Data> blobs;
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, 3));
        blobs.emplace_back(bytes, bytes + sqlite3_column_bytes(st, 3));
    }
    sqlite3_finalize(st);
    for (auto _ : state) {
        std::vector<backend::TypedMessagePtr> last;
        for (const auto& blob : blobs) last.push_back(backend::TypedMessage::unarchive(blob));
        if (last.size() != size_t(rooms) || !last.front()) state.SkipWithError("unreadable room list");
        benchmark::DoNotOptimize(last);
    }
}
BENCHMARK(BM_RoomsDecodeOnly)->Arg(1000)->Unit(benchmark::kMicrosecond);

// For scale: the grouping statement on the raw copy, each room's message unarchived.
void BM_RoomsWrittenStatement(benchmark::State& state) {
    auto rooms = int(state.range(0));
    auto& d = roomData(rooms);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.raw, kWrittenRoomList, -1, &st, nullptr);
    for (auto _ : state) {
        sqlite3_reset(st);
        std::vector<backend::TypedMessagePtr> last;
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, 3));
            last.push_back(backend::TypedMessage::unarchive(fnd::Data(bytes, bytes + sqlite3_column_bytes(st, 3))));
        }
        if (last.size() != size_t(rooms)) state.SkipWithError("wrong room list");
        benchmark::DoNotOptimize(last);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_RoomsWrittenStatement)->Arg(10)->Unit(benchmark::kMillisecond);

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

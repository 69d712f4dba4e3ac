// A write that numbers an event and announces it, then fails: its savepoint is rolled back and
// its announcement with it, so the number the next write takes reaches the device once, and no
// device takes a number that was never committed as its position.
#include <mutex>

#include "platform/backend/sdk/ErrorCodes.h"
#include "tests/backend/BackendFixture.h"

namespace backendtest {
namespace {

using backend::Answer;
using backend::Json;

class RolledBackPushTest : public BackendTest {
protected:
    void SetUp() override {
        auto svc = service();
        {
            std::lock_guard lock(svc->lock());
            ASSERT_FALSE(svc->db().exec("CREATE TABLE IF NOT EXISTS numbered (seq INTEGER PRIMARY KEY)"));
        }
        // The next number, announced to the line, then the write fails when asked to.
        svc->installFunction("numbered", [svc](const Json& params, const backend::Context&) {
            auto& db = svc->db();
            backend::Transaction tx(db);
            auto next = db.prepare("SELECT IFNULL(max(seq), 0) + 1 FROM numbered");
            const int64_t seq = next.step() ? next.columnInt(0) : 0;
            if (auto e = db.exec("INSERT INTO numbered (seq) VALUES (?)", {seq})) return Answer::failure(e->code, e->description);
            svc->deliverPush("line", Json{{"seq", seq}});
            if (params.value("fail", false)) return Answer::failure(backend::errc::kInternal, "failed after numbering");
            if (auto e = tx.commit()) return Answer::failure(e->code, e->description);
            return Answer::success(Json{{"seq", seq}});
        });
        svc->setPushReceiver("line", this, [this](const Json& payload) {
            std::lock_guard lock(mutex);
            announced.push_back(payload["seq"].get<int64_t>());
        });
    }
    void TearDown() override { service()->setPushReceiver("line", this, nullptr); }
    Answer call(const std::shared_ptr<backend::Client>& phone, bool fail) {
        return phone->send(phone->makeRequest("functions.call", {{"name", "numbered"}, {"params", {{"fail", fail}}}}));
    }
    std::vector<int64_t> seen() {
        std::lock_guard lock(mutex);
        return announced;
    }

    std::mutex mutex;
    std::vector<int64_t> announced;
};

TEST_F(RolledBackPushTest, ARolledBackWriteAnnouncesNothing) {
    auto phone = device("phone");
    struct Step {
        bool fail;
        std::vector<int64_t> seenAfter;
    };
    // A failure first, between two, and twice in a row: each number announced once, committed.
    const Step steps[] = {{true, {}}, {false, {1}}, {true, {1}}, {true, {1}}, {false, {1, 2}}};
    for (const auto& step : steps) {
        auto answer = call(phone, step.fail);
        EXPECT_EQ(answer.ok(), !step.fail) << answer.message;
        EXPECT_EQ(seen(), step.seenAfter);
    }
}

}  // namespace
}  // namespace backendtest

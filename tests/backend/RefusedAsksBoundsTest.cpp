// Fresh devices ask for reset codes of made-up numbers from many addresses, far past every
// bound: what the server keeps of it (the window counts' rows and the writer's totals in
// memory) stops growing once each address is refused, however many more asks come.
#include <random>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Settings.h"
#include "tests/backend/RawConnection.h"
#include "tests/backend/ServedFixture.h"

namespace backendtest {
namespace {

using backend::Json;

constexpr int kAddresses = 16;
// Per address: its bound of asks about numbers, over three times its bound of SMS asks (30).
constexpr int kAsksPerRound = 100;

class RefusedAsksBoundsTest : public ServedTest {
protected:
    // Each ask from a device never seen, about a number nobody has.
    void round(int number) {
        std::mt19937_64 random(number);
        for (int host = 0; host < kAddresses; ++host) {
            const std::string from = "127.0.1." + std::to_string(10 + host);
            for (int i = 0; i < kAsksPerRound; ++i) {
                backend::Request request;
                request.kind = "users.requestPasswordReset";
                request.appId = fnd::Settings::shared()->get("backend_app_id");
                request.clientKey = fnd::Settings::shared()->get("backend_client_key");
                request.installationId = "fresh-" + std::to_string(random());
                request.installationSecret = std::to_string(random());
                request.body = Json{{"mobilePhoneNumber", "139" + std::to_string(10000000 + random() % 90000000)}};
                RawConnection client(server->port(), from.c_str());
                ASSERT_TRUE(client.write(post("/api", request.toJson().dump())));
                const auto code = client.answer().second.code;
                ASSERT_NE(code, 0);
                ASSERT_NE(code, backend::errc::kInternal);
            }
        }
    }
    struct Kept {
        int64_t rows = -1;
        size_t entries = 0;
    };
    // What the server keeps, once what it holds is written.
    Kept kept() {
        auto svc = service();
        std::lock_guard lock(svc->lock());
        EXPECT_FALSE(svc->db().writeHeldCounts());
        Kept out;
        auto stmt = svc->db().prepare("SELECT count(*) FROM window_counts");
        if (stmt.step()) out.rows = stmt.columnInt(0);
        out.entries = svc->db().windowTotals()->entries();
        return out;
    }
};

TEST_F(RefusedAsksBoundsTest, RefusedAsksKeepRowsAndMemoryFlat) {
    round(1);
    const auto first = kept();
    ASSERT_GT(first.rows, 0);
    for (int again = 2; again <= 3; ++again) {
        round(again);
        const auto now = kept();
        EXPECT_LE(now.rows, first.rows) << "round " << again;
        EXPECT_LE(now.entries, first.entries) << "round " << again;
    }
    // Per address, not per ask: a row for each device its admitted asks came from, and a few;
    // in memory a few totals for each.
    EXPECT_LE(first.rows, (service()->config().sms.requestsPerAddress + 8) * kAddresses);
    EXPECT_LE(first.entries, size_t(8 * kAddresses));
}

}  // namespace
}  // namespace backendtest

// Request bodies that do not come, tried against the served backend as an attacker would, from
// one address and then from 64, while a genuine client on another address keeps saving: a body
// holds only what has arrived of it, one that falls behind the least pace is dropped early (long
// before the request's own time is up), and one address holds at most its share of the bodies'
// budget, so the genuine requests are all answered.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/backend/sdk/ErrorCodes.h"
#include "tests/backend/RawConnection.h"
#include "tests/backend/ServedFixture.h"

namespace backendtest {
namespace {

using backend::Json;
using Clock = std::chrono::steady_clock;

constexpr double kGrace = 0.5;
constexpr size_t kBudget = size_t(16) << 20;

class SlowBodiesTest : public ServedTest {
protected:
    void SetUp() override {}
    void serveWith(size_t budget, size_t perAddress, size_t bodyCap = size_t(16) << 20) {
        auto options = loopback();
        options.maxBodyBytes = bodyCap;
        options.maxBodiesInFlightBytes = budget;
        options.maxBodiesPerAddressBytes = perAddress;
        options.bodyGraceSeconds = kGrace;
        options.requestSeconds = 10;
        options.maxConnectionsPerAddress = 64;
        serve(options);
    }
    // A request's header announcing a body of `length` bytes, and its first byte.
    static std::string announced(size_t length) {
        return "POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(length) + "\r\n\r\n{";
    }
};

TEST_F(SlowBodiesTest, IdleBodiesFromOneOr64AddressesLeaveOthersAnswered) {
    struct Case {
        const char* who;
        int addresses;
        int perAddress;
    };
    const Case cases[] = {{"one address", 1, 64}, {"64 addresses", 64, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        // Each body announces a 64th of the budget: held for what they announce, they would take
        // it all many times over.
        serveWith(kBudget, size_t(2) << 20);
        const std::string name = "genuine" + std::to_string(c.addresses);
        auto genuine = remote(name);
        auto user = signUp(genuine, name);
        std::atomic<bool> stop{false};
        std::atomic<int> dropped{0}, held{0};
        std::atomic<double> slowestDrop{0};
        std::vector<std::thread> attackers;
        for (int a = 0; a < c.addresses; ++a)
            attackers.emplace_back([&, a] {
                const std::string from = "127.0.1." + std::to_string(a + 1);
                // Each connection announces its body, sends one byte and waits; when the server
                // drops it, another takes its place.
                while (!stop) {
                    std::vector<std::unique_ptr<RawConnection>> open;
                    std::vector<Clock::time_point> began;
                    for (int i = 0; i < c.perAddress; ++i) {
                        open.push_back(std::make_unique<RawConnection>(server->port(), from.c_str()));
                        open.back()->write(announced(kBudget / 64));
                        began.push_back(Clock::now());
                        ++held;
                    }
                    for (size_t i = 0; i < open.size(); ++i) {
                        if (!open[i]->closedByServer()) continue;
                        ++dropped;
                        const double took = std::chrono::duration<double>(Clock::now() - began[i]).count();
                        double seen = slowestDrop.load();
                        while (took > seen && !slowestDrop.compare_exchange_weak(seen, took)) {
                        }
                    }
                }
            });
        // The genuine client saves meanwhile, for a second and a half.
        int answered = 0, tried = 0;
        const auto until = Clock::now() + std::chrono::milliseconds(1500);
        while (Clock::now() < until) {
            user->set("nickname", "still-here-" + std::to_string(tried++));
            auto saved = user->save();
            if (saved.ok()) ++answered;
            else ADD_FAILURE() << (saved.error ? saved.error->description : "");
            EXPECT_LE(server->bodyBytesInFlight(), size_t(c.addresses * c.perAddress + 4) * 4096 + (64 << 10));
        }
        stop = true;
        for (auto& t : attackers) t.join();
        EXPECT_EQ(answered, tried);
        EXPECT_GT(tried, 10);
        EXPECT_GT(dropped.load(), 0);
        // Dropped once behind the pace: about the grace, never the request's ten seconds.
        EXPECT_LT(slowestDrop.load(), kGrace + 3) << held.load() << " held";
        server.reset();
    }
}

TEST_F(SlowBodiesTest, OneAddressHoldsAtMostItsShareOthersKeepTheirs) {
    // An address's share is never less than one body's cap: both are 1 MB here.
    serveWith(size_t(8) << 20, size_t(1) << 20, size_t(1) << 20);
    // What arrives counts: 600 KB of two bodies of 900 KB from one address, sent and left there.
    const size_t part = 600 << 10, whole = 900 << 10;
    RawConnection first(server->port(), "127.0.2.1");
    ASSERT_TRUE(first.write(announced(whole) + std::string(part, ' ')));
    for (int i = 0; i < 500 && server->bodyBytesInFlight() < part; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    RawConnection second(server->port(), "127.0.2.1");
    ASSERT_TRUE(second.write(announced(whole) + std::string(part, ' ')));
    auto [status, refusal] = second.answer();
    EXPECT_EQ(status, 503) << "one address past its share";
    EXPECT_NE(refusal.message.find("as many requests as it may"), std::string::npos) << refusal.message;
    // Another address's big body is taken meanwhile, whole, and answered.
    RawConnection other(server->port(), "127.0.2.2");
    ASSERT_TRUE(other.write(announced(part) + std::string(part - 1, ' ')));
    EXPECT_EQ(other.answer().first, 400) << "read whole and answered (it is no JSON)";
    EXPECT_LE(server->bodyBytesInFlight(), size_t(1) << 20);
}

}  // namespace
}  // namespace backendtest

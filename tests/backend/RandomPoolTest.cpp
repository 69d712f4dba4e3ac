// Ids served from a block of random bytes: well formed, never repeated (across threads, across
// the block's refills), and a forked child never serves the bytes its parent will.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/service/store/Random.h"

namespace backendtest {
namespace {

namespace random = backend::random;

TEST(RandomPoolTest, IdsAreWellFormedAndNeverRepeat) {
    random::Pool pool;
    std::mutex mutex;
    std::set<std::string> seen;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                auto id = random::objectId(pool);
                auto token = random::token(pool, 12);
                ASSERT_EQ(id.size(), 10u);
                ASSERT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
                          std::string::npos);
                ASSERT_EQ(token.size(), 24u);
                ASSERT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
                std::lock_guard lock(mutex);
                ASSERT_TRUE(seen.insert(id).second) << id;
                ASSERT_TRUE(seen.insert(token).second) << token;
            }
        });
    for (auto& t : threads) t.join();
    // Longer than a block, and nothing at all.
    auto longToken = random::token(pool, 10000);
    EXPECT_EQ(longToken.size(), 20000u);
    EXPECT_NE(longToken.substr(0, 8000), longToken.substr(8000, 8000));
    EXPECT_EQ(random::token(pool, 0), "");
}

TEST(RandomPoolTest, ForkedChildServesOtherBytesThanItsParent) {
    random::Pool pool;
    random::token(pool, 1);  // the block is drawn and mostly unread
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::array<unsigned char, 32> bytes{};
        pool.fill(bytes.data(), bytes.size());
        const bool sent = ::write(fds[1], bytes.data(), bytes.size()) == ssize_t(bytes.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    std::array<unsigned char, 32> childs{}, mine{};
    ASSERT_EQ(::read(fds[0], childs.data(), childs.size()), ssize_t(childs.size()));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    pool.fill(mine.data(), mine.size());
    EXPECT_NE(childs, mine);
}

}  // namespace
}  // namespace backendtest

// Queries answered beside writes: on reader connections, each from one committed state, while
// the writes stay one at a time and every rule still holds.
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/store/Checkpointer.h"
#include "platform/backend/service/store/ReaderPool.h"
#include "platform/foundation/DispatchQueue.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;
using backend::Request;
namespace errc = backend::errc;

// Requests are built by the client but mostly handed to service()->handle directly, which runs
// them on the calling thread. That lets a test choose which thread asks.
class ConcurrentQueryTest : public BackendTest {
protected:
    // The phone number is given because the password-reset case later asks for a code by it.
    void SetUp() override {
        a = device("phone");
        alice = signUp(a, "alice", "13800000031");
    }
    // The default limit of 1000 lies well above the 80 paired records and 120 posts made below, so
    // a count is never cut short by it.
    Request find(const Json& where, int limit = 1000) {
        return a->makeRequest("records.find", {{"className", "TQActivity"}, {"where", where}, {"limit", limit}});
    }
    // The number of records in the answer. It is also called from a second thread, so it works on
    // the request it is given and keeps nothing in the fixture.
    size_t found(const Request& query) {
        auto answer = service()->handle(query);
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body["results"].size();
    }
    // Saves one post through the service and returns its id. The creator is added to a copy, so
    // the caller's fields stay as they were.
    std::string make(const Json& fields) {
        Json made = fields;
        made["creator"] = pointer("_User", alice->objectId());
        auto saved = service()->handle(a->makeRequest("records.save", {{"className", "TQActivity"}, {"changes", made}}));
        EXPECT_TRUE(saved.ok()) << saved.message;
        return saved.body["record"].value("objectId", "");
    }

    std::shared_ptr<backend::Client> a;
    std::shared_ptr<backend::BackendUser> alice;
};

// One query is asked four times: before the write, inside it by the writer, inside it by another
// thread, and after the commit. The expected counts are 0, 1, 0 and 1.
TEST_F(ConcurrentQueryTest, AQueryIsNotHeldUpByAWriteAndSeesOnlyWhatIsCommitted) {
    auto svc = service();
    auto query = find({{"mark", "inside"}});
    ASSERT_EQ(found(query), 0u);  // the session is known from here on
    {
        // The lock and the transaction stay open across both queries below. The transaction is
        // declared second, so it ends before the lock is released.
        std::lock_guard lock(svc->lock());
        backend::Transaction tx(svc->db());
        // Written through the record store itself and not by a request, so that the record sits in
        // this open transaction and is not yet committed.
        ASSERT_FALSE(svc->records().create("TQActivity", {{"mark", "inside"}}, svc->now()).error);
        // The writer's own thread, inside its write, sees it.
        EXPECT_EQ(found(query), 1u);
        // Another thread is answered while the write is under way, from the state before it.
        auto other = std::async(std::launch::async, [&] { return found(query); });
        // This thread holds the lock until the block ends, so a query that needed it could not
        // finish here. The long limit only leaves room for a slow machine.
        ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the query waited for the write";
        EXPECT_EQ(other.get(), 0u);
        ASSERT_FALSE(tx.commit());
    }
    // The same request again, now after the commit, so the 0 above came from the timing and not
    // from the query.
    EXPECT_EQ(found(query), 1u);
}

// Three readers repeat two queries while the main thread makes posts and deletes pairs. Pairs show
// whether a request is seen in part, posts whether writes are seen out of order or undone.
TEST_F(ConcurrentQueryTest, ReadersBesideAWriterSeeWholeWritesInOrder) {
    auto svc = service();
    constexpr int kPairs = 40, kPosts = 120, kReaders = 3;
    // Pairs of records that one request deletes together.
    std::vector<Json> pairs;
    // Each entry is the object list of one later delete request, holding both records of a pair.
    // 40 pairs make 80 records.
    for (int p = 0; p < kPairs; ++p) {
        Json objects = Json::array();
        for (int half = 0; half < 2; ++half)
            objects.push_back({{"className", "TQActivity"}, {"objectId", make({{"pair", p}})}});
        pairs.push_back(objects);
    }
    auto paired = find({{"pair", {{"$exists", true}}}});
    auto posts = find({{"seq", {{"$exists", true}}}});
    // Checked before the threads start: an even 80 is what makes an odd count below a proof of a
    // half-seen delete.
    ASSERT_EQ(found(paired), size_t(2 * kPairs));

    // Shared by the main thread and the readers, hence atomic; the list of faults has a mutex
    // instead.
    std::atomic<bool> writing{true};
    std::atomic<int> reads{0};
    std::mutex faultsMutex;
    std::vector<std::string> faults;
    auto fault = [&](std::string what) {
        std::lock_guard lock(faultsMutex);
        // Capped at ten, because a broken rule would be reported anew in each round of each
        // reader.
        if (faults.size() < 10) faults.push_back(std::move(what));
    };
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&] {
            // Kept per reader, as the promise is that one reader's later query does not go back
            // behind its earlier one.
            size_t lastPosts = 0;
            while (writing) {
                auto pairAnswer = svc->handle(paired);
                auto postAnswer = svc->handle(posts);
                if (!pairAnswer.ok() || !postAnswer.ok()) {
                    fault("a query failed: " + pairAnswer.message + postAnswer.message);
                    // The messages are recorded and the round is dropped, since the checks below
                    // need both result lists.
                    continue;
                }
                // A delete takes two records at once, so a whole state holds 80, 78, 76 and so on.
                // An odd count means one half was gone and the other still there.
                if (pairAnswer.body["results"].size() % 2) fault("half of a deleted pair was seen");
                // Posts are made in order: whatever is seen is a prefix of them, and it only grows.
                std::vector<bool> seen(kPosts, false);
                // seq runs from 0 to 119, so it can serve as an index into the 120 flags.
                for (const auto& post : postAnswer.body["results"]) seen[post["seq"].get<size_t>()] = true;
                size_t count = postAnswer.body["results"].size();
                // With count results, the numbers 0 to count - 1 must all be there. Results 0, 1
                // and 3 give a count of 3, and the missing 2 is reported.
                for (size_t i = 0; i < count; ++i)
                    if (!seen[i]) fault("post " + std::to_string(i) + " missing while a later one is there");
                if (count < lastPosts) fault("a query saw fewer posts than an earlier one");
                lastPosts = count;
                // Counts completed rounds, so that the check at the end can tell a clean run from
                // one in which no reader got through.
                ++reads;
            }
        });
    // 120 rounds: the first 40 make a post and delete a pair, the rest only make posts. The two
    // kinds of write are thus mixed while the readers run.
    for (int i = 0; i < std::max(kPairs, kPosts); ++i) {
        if (i < kPosts) make({{"seq", i}});
        if (i < kPairs) {
            auto deleted = svc->handle(a->makeRequest("records.delete", {{"objects", pairs[i]}}));
            EXPECT_TRUE(deleted.ok()) << deleted.message;
        }
    }
    // Must come before the joins, since the readers loop until they see it.
    writing = false;
    for (auto& reader : readers) reader.join();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(found(paired), 0u);
    EXPECT_EQ(found(posts), size_t(kPosts));
}

// A session seen by queries (so known without the database) stops working for queries the
// moment it ends, whichever way it ends.
TEST_F(ConcurrentQueryTest, AQueryWithAnEndedSessionIsRefused) {
    struct Case {
        std::string how;
        std::function<void(const std::shared_ptr<backend::Client>& tablet)> end;
    };
    // Sends a request that must succeed. A session that was not really ended would otherwise look
    // like a fault of the query path.
    auto send = [](const std::shared_ptr<backend::Client>& client, const std::string& kind, Json body) {
        auto answer = client->send(client->makeRequest(kind, std::move(body)));
        EXPECT_TRUE(answer.ok()) << kind << ": " << answer.message;
    };
    // The order matters: deleting the account comes last because each round logs in as alice
    // first. The reset sets the same password again, so the login of the following round still
    // works.
    std::vector<Case> cases = {
        {"logged out", [&](const std::shared_ptr<backend::Client>& tablet) { send(tablet, "users.logOut", Json::object()); }},
        {"password reset",
         [&](const std::shared_ptr<backend::Client>&) {
             // The code can be read only after the request that makes it. Both requests come from
             // the phone, so the tablet's session is ended from another device.
             send(a, "users.requestPasswordReset", {{"mobilePhoneNumber", "13800000031"}});
             send(a, "users.resetPassword", {{"mobilePhoneNumber", "13800000031"},
                                             {"code", *service()->latestSmsCode("13800000031")},
                                             {"password", "secret-alice"}});
         }},
        {"account deleted",
         [&](const std::shared_ptr<backend::Client>& tablet) {
             send(tablet, "records.delete", {{"objects", Json::array({{{"className", "_User"}, {"objectId", alice->objectId()}}})}});
         }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].how);
        // A new device for each case, so each starts with its own fresh login.
        auto tablet = device("tablet" + std::to_string(i));
        ASSERT_TRUE(backend::BackendUser::logIn("alice", "secret-alice", tablet).ok());
        // Built once and sent both before and after the end. A request built after logging out
        // could lack the session, and the test would then prove something else.
        auto query = tablet->makeRequest("records.find", {{"className", "TQActivity"}});
        // Lets the query path learn the session while it is still good; the refusal below must
        // then overrule what was learnt.
        ASSERT_TRUE(service()->handle(query).ok());
        cases[i].end(tablet);
        auto after = service()->handle(query);
        EXPECT_EQ(after.code, errc::kInvalidSession);
        EXPECT_FALSE(after.ok());
    }
}

// Another device's installation, named without its secret, is not this device's on the query
// path either, even once the installation is known.
TEST_F(ConcurrentQueryTest, AQueryForAnotherInstallationWithoutSecretSeesNone) {
    auto installation = backend::PushInstallation::currentInstallation(a);
    installation->set("owner", alice);
    ASSERT_TRUE(installation->save().ok());
    auto own = a->makeRequest("records.find", {{"className", "_Installation"}});
    // The owner's own request finds exactly one record, so the installation is there to be found
    // when the forged request asks.
    ASSERT_EQ(service()->handle(own).body["results"].size(), 1u);
    auto b = device("bob-phone");
    signUp(b, "bob");
    // An ordinary query by Bob works, so the refusals below are not due to his session.
    ASSERT_TRUE(service()->handle(b->makeRequest("records.find", {{"className", "TQActivity"}})).ok());
    for (std::string secret : {"guessed", ""}) {
        SCOPED_TRACE("secret \"" + secret + "\"");
        auto forged = b->makeRequest("records.find", {{"className", "_Installation"}});
        // Bob's valid session is combined with the id of Alice's installation. Both a wrong secret
        // and an empty one must be refused outright and not answered with an empty list.
        forged.installationId = a->installationId();
        forged.installationSecret = secret;
        auto answer = service()->handle(forged);
        EXPECT_FALSE(answer.ok());
        EXPECT_EQ(answer.code, errc::kOperationForbidden);
    }
}

// The write-ahead log is copied back away from the writer and, with readers always under way,
// still starts over instead of growing with every write.
TEST(CheckpointerTest, TheLogStartsOverWhileReadersAreAlwaysUnderWay) {
    testenv::Environment env;
    const std::string path = env.root() + "/checkpoint.sqlite";
    auto [writer, error] = backend::Database::open(path);
    ASSERT_FALSE(error);
    backend::RecordStore store(*writer);
    ASSERT_FALSE(store.ensureClass("Thing"));
    backend::WriterMutex lock;
    auto background = fnd::DispatchQueue::serial("checkpoints");
    backend::Checkpointer::Thresholds thresholds;
    // Low limits, so that the log reaches them after few writes and the test stays short.
    thresholds.pages = 20;
    thresholds.restartPages = 100;
    // The checkpointer is given a function that puts its work on the background queue, so copying
    // back runs there and not on the thread that writes.
    auto checkpointer = backend::Checkpointer::attach(
        *writer, lock, path, [&](std::function<void()> work) { return background->enqueue(std::move(work)); }, thresholds);
    backend::ReaderPool pool(path, {}, 2, nullptr);
    std::atomic<bool> writing{true};
    std::atomic<int64_t> lastSeen{0};
    std::thread reader([&] {
        backend::QuerySpec all;
        all.className = "Thing";
        while (writing) {
            // A new lease in each round, released at the end of the round. Reads follow one
            // another without a pause, yet no single one holds on to an old state of the log.
            auto lease = pool.acquire();
            ASSERT_TRUE(lease);
            auto n = lease->records().count(all);
            ASSERT_FALSE(n.error);
            lastSeen = n.value;
        }
    });
    // Each start-over counts in the log's header (its checkpoint sequence number).
    auto startedOver = [&] {
        std::ifstream log(path + "-wal", std::ios::binary);
        unsigned char header[16] = {};
        // A log that is missing or shorter than the 16 bytes counts as not started over.
        if (!log.read(reinterpret_cast<char*>(header), sizeof header)) return 0u;
        // The number is stored with its highest byte first in bytes 12 to 15, so 0, 0, 1, 2 reads
        // as 258.
        return unsigned(header[12]) << 24 | unsigned(header[13]) << 16 | unsigned(header[14]) << 8 | header[15];
    };
    // Without the start-over the log only grows: the writes stop at a bound instead.
    constexpr int kMaxWrites = 6000;
    // Long enough to fill database pages quickly, which is what the thresholds count.
    const std::string text(600, 'x');
    int writes = 0;
    bool failed = false;
    // The header is read once per hundred writes. The loop ends at two start-overs, on a failed
    // write, or at the bound.
    while (!failed && writes < kMaxWrites && startedOver() < 2) {
        for (int i = 0; i < 100 && !failed; ++i, ++writes) {
            // Taken for one write at a time. The checkpointer was given the same lock, so it gets
            // its turn between two writes.
            std::lock_guard hold(lock);
            failed = store.create("Thing", {{"n", writes}, {"text", text}}, writes).error.has_value();
        }
    }
    EXPECT_FALSE(failed);
    // The reader is stopped first, then the queue that runs the checkpoints, and the checkpointer
    // is detached last, after its remaining work can no longer be started from the queue.
    writing = false;
    reader.join();
    background->stop();
    EXPECT_GE(startedOver(), 2u);
    checkpointer->detach();
    backend::QuerySpec all;
    all.className = "Thing";
    // Each record written must still be there after the log was copied back and begun again.
    EXPECT_EQ(store.count(all).value, writes);
    // The reader may lag behind the writer but must not have counted more than was written.
    EXPECT_LE(lastSeen.load(), writes);
}

}  // namespace
}  // namespace backendtest

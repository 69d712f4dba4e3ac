// Answers are bounded in memory, over the network and in process: a find whose records (or the
// records it includes, in every place that shows them) would pass one answer's cap gets a clear
// error, as does any answer while all answers together hold the service's budget; the server
// keeps answering, gives everything back once answers are sent, and the app's own pages pass.
#include <malloc.h>
#include <sys/socket.h>

#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "platform/foundation/Base64.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "tests/backend/RawConnection.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;

constexpr size_t kCap = 2 << 20;       // one answer
constexpr size_t kBudget = 8 << 20;    // all answers at once
constexpr size_t kSmall = kBudget / 64;  // a small answer: a 16th of the last quarter
constexpr size_t kText = 30 * 1024;    // two of them in a post: 60 KB, within every record limit

class AnswerBudgetTest : public ServedTest {
protected:
    void SetUp() override {
        fnd::Settings::shared()->set("backend_max_answer_bytes", std::to_string(kCap));
        fnd::Settings::shared()->set("backend_max_answers_in_flight_bytes", std::to_string(kBudget));
        // Refusals here are told at once; waiting a turn is tried apart.
        fnd::Settings::shared()->set("backend_answer_wait_seconds", "0");
        ServedTest::SetUp();
        alice = remote("alice");
        bob = remote("bob");
        aliceId = signUp(alice, "alice")->objectId();
        bobId = signUp(bob, "bob")->objectId();
    }
    std::string made(const std::shared_ptr<backend::Client>& by, const std::string& className, Json changes) {
        auto answer = by->send(by->makeRequest("records.save", {{"className", className}, {"changes", std::move(changes)}}));
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body["record"].value("objectId", "");
    }
    // Alice's posts, each with two texts of `text` bytes.
    void posts(int n, size_t text) {
        for (int i = 0; i < n; ++i)
            made(alice, "TQActivity",
                 {{"creator", pointer("_User", aliceId)}, {"isDel", 0}, {"activityContent", std::string(text, char('a' + i % 26))},
                  {"activityTitle", std::string(text, 'z')}, {"likes", Json::array()}, {"comments", Json::array()}});
    }
    backend::Answer find(const std::shared_ptr<backend::Client>& by, int64_t limit, Json include = Json::array()) {
        return by->send(by->makeRequest("records.find", {{"className", "TQActivity"},
                                                         {"where", {{"isDel", 0}}},
                                                         {"order", "-createdAt"},
                                                         {"limit", limit},
                                                         {"include", std::move(include)}}));
    }
    // Every answer sent gives back what it held.
    void expectAllGivenBack() {
        auto svc = service();
        EXPECT_TRUE(arrives([&] { return svc->answers().inFlight() == 0; })) << svc->answers().inFlight();
    }

    std::shared_ptr<backend::Client> alice, bob;
    std::string aliceId, bobId;
};

TEST_F(AnswerBudgetTest, FindPastTheCapIsRefusedAndTheServerGoesOn) {
    posts(40, kText);  // 2.4 MB of texts
    auto big = find(bob, 1000);
    EXPECT_EQ(big.code, backend::errc::kObjectTooLarge) << big.message;
    EXPECT_NE(big.message.find("the answer would pass"), std::string::npos) << big.message;
    EXPECT_TRUE(big.body.value("results", Json::array()).empty());
    // In process the same.
    auto local = device("local");
    signUp(local, "carol");
    auto inProcess = find(local, 1000);
    EXPECT_EQ(inProcess.code, backend::errc::kObjectTooLarge) << inProcess.message;
    // A page of them passes, whole, and the server answers again and again.
    for (int round = 0; round < 3; ++round) {
        auto page = find(bob, 10);
        ASSERT_TRUE(page.ok()) << page.message;
        ASSERT_EQ(page.body["results"].size(), 10u);
        EXPECT_EQ(page.body["results"][0].value("activityTitle", "").size(), kText);
    }
    expectAllGivenBack();
}

TEST_F(AnswerBudgetTest, EachPlaceShowingAnIncludedRecordCounts) {
    // Alice's own record is large; her posts are small, each naming her as creator.
    auto me = alice->send(alice->makeRequest(
        "records.save", {{"className", "_User"}, {"objectId", aliceId}, {"changes", {{"signature", std::string(60 * 1024, 's')}}}}));
    ASSERT_TRUE(me.ok()) << me.message;
    posts(40, 10);
    // 40 places show her 60 KB record: 2.4 MB of text from records read once.
    auto shown = find(bob, 40, Json::array({"creator"}));
    EXPECT_EQ(shown.code, backend::errc::kObjectTooLarge) << shown.message;
    auto plain = find(bob, 40);
    ASSERT_TRUE(plain.ok()) << plain.message;
    EXPECT_EQ(plain.body["results"].size(), 40u);
    auto fewer = find(bob, 20, Json::array({"creator"}));
    ASSERT_TRUE(fewer.ok()) << fewer.message;
    EXPECT_EQ(fewer.body["results"][0]["creator"].value("signature", "").size(), 60u * 1024);
    expectAllGivenBack();
}

TEST_F(AnswerBudgetTest, AllAnswersTogetherStayWithinTheBudget) {
    posts(10, kText);  // 600 KB
    auto svc = service();
    {
        // Other answers being made or sent hold nearly all of it: big ones the three quarters
        // they may, small ones the rest.
        std::vector<backend::AnswerReservation> others;
        for (size_t left = kBudget / 4 * 3; left > 0;) {
            others.push_back(svc->answers().open());
            const size_t part = std::min(left, kCap);
            ASSERT_TRUE(others.back().add(part));
            left -= part;
        }
        for (size_t left = kBudget / 4 - 256 * 1024; left > 0;) {
            others.push_back(svc->answers().open());
            const size_t part = std::min(left, kSmall);
            ASSERT_TRUE(others.back().add(part));
            left -= part;
        }
        auto refused = find(bob, 10);
        EXPECT_EQ(refused.code, backend::errc::kObjectTooLarge) << refused.message;
        EXPECT_NE(refused.message.find("try again"), std::string::npos) << refused.message;
        EXPECT_EQ(svc->answers().inFlight(), kBudget - 256 * 1024);  // the refused one took nothing
        // A small answer still fits beside them.
        auto small = find(bob, 1);
        EXPECT_TRUE(small.ok()) << small.message;
    }
    auto page = find(bob, 10);
    ASSERT_TRUE(page.ok()) << page.message;
    EXPECT_EQ(page.body["results"].size(), 10u);
    expectAllGivenBack();
}

// Clients reading big answers slowly hold at most three quarters of the budget: a big answer
// past that is refused, a small one (a page of the app) still passes.
TEST_F(AnswerBudgetTest, BigAnswersLeaveRoomForSmallOnes) {
    posts(10, kText);  // 600 KB
    auto svc = service();
    std::vector<backend::AnswerReservation> big;
    do big.push_back(svc->answers().open());
    while (big.back().add(kCap));
    EXPECT_EQ(svc->answers().inFlight(), kBudget / 4 * 3);
    auto refused = find(bob, 10);
    EXPECT_EQ(refused.code, backend::errc::kObjectTooLarge) << refused.message;
    auto small = find(bob, 1);
    EXPECT_TRUE(small.ok()) << small.message;
    big.clear();
    expectAllGivenBack();
}

// The include walk goes one step per key of a path: a path of a hundred thousand keys (or
// thousands of paths) is refused before any walk, and the server goes on.
TEST_F(AnswerBudgetTest, IncludePathsTooDeepOrTooManyAreRefused) {
    posts(2, 10);
    std::string deep = "creator";
    for (int i = 0; i < 100000; ++i) deep += ".creator";
    Json many = Json::array();
    for (int i = 0; i < 5000; ++i) many.push_back("k" + std::to_string(i));
    Json sixteen = "creator";
    for (int i = 0; i < 15; ++i) sixteen = sixteen.get<std::string>() + ".creator";
    for (const Json& include : {Json::array({deep}), many, Json::array({sixteen.get<std::string>() + ".creator"})}) {
        auto refused = find(bob, 10, include);
        EXPECT_EQ(refused.code, backend::errc::kInvalidQuery) << refused.message;
    }
    auto taken = find(bob, 10, Json::array({sixteen}));
    ASSERT_TRUE(taken.ok()) << taken.message;
    EXPECT_EQ(taken.body["results"][0]["creator"].value("username", ""), "alice");
}

// Answers shared fairly: a client prefix holds at most its share, the part kept for small
// answers is kept for small ones only, and a page that does not fit waits its turn.
class AnswerSharesTest : public ServedTest {
protected:
    void settings(size_t budget, size_t cap, size_t perPrefix) {
        fnd::Settings::shared()->set("backend_max_answers_in_flight_bytes", std::to_string(budget));
        fnd::Settings::shared()->set("backend_max_answer_bytes", std::to_string(cap));
        fnd::Settings::shared()->set("backend_max_answers_per_prefix_bytes", std::to_string(perPrefix));
    }
    void SetUp() override {}
    // The path under the base URL of a file the operator uploads.
    std::string uploaded(const std::string& name, size_t bytes) {
        fnd::Data data(bytes);
        for (size_t i = 0; i < bytes; ++i) data[i] = uint8_t(i * 131 + 7);
        auto answer = service()->handleAsOperator("files.upload", {{"name", name}, {"data", fnd::base64::encode(data)}});
        EXPECT_TRUE(answer.ok()) << answer.message;
        const std::string url = answer.body.value("url", "");
        return url.substr(url.find("/files/"));
    }
};

// A client that asks for a file and never reads it, with a small window: the server cannot
// write its answer out, and holds it.
class UnreadDownload {
public:
    UnreadDownload(uint16_t port, const std::string& from, const std::string& path) : socket_(io_) {
        namespace ip = boost::asio::ip;
        socket_.open(ip::tcp::v4());
        int window = 4096;
        ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        socket_.bind(ip::tcp::endpoint(ip::make_address(from), 0));
        socket_.connect(ip::tcp::endpoint(ip::make_address("127.0.0.1"), port));
        boost::asio::write(socket_, boost::asio::buffer("GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
};

TEST_F(AnswerSharesTest, SlowReadersOfFilesUnderTheBigLineLeaveRoomForPhotos) {
    constexpr size_t kBudget = size_t(256) << 20, kShare = size_t(32) << 20;
    settings(kBudget, size_t(64) << 20, kShare);
    auto options = loopback();
    options.requestSeconds = 60;  // the unread answers would stay for the whole test
    serve(options);
    // Just under a 64th of the budget, and past what a socket's buffers take on loopback.
    const std::string big = uploaded("big.bin", 4000000);
    const std::string photo = uploaded("photo.jpg", 300000);
    // 13 of it from each of 5 addresses: 260 MB wanted against 256.
    std::vector<std::unique_ptr<UnreadDownload>> slow;
    for (int a = 1; a <= 5; ++a)
        for (int i = 0; i < 13; ++i)
            slow.push_back(std::make_unique<UnreadDownload>(server->port(), "127.0.7." + std::to_string(a), big));
    auto svc = service();
    ASSERT_TRUE(arrives([&] { return svc->answers().inFlight() >= size_t(100) << 20; })) << svc->answers().inFlight();
    int served = 0;
    for (int i = 0; i < 10; ++i) {
        RawConnection phone(server->port(), "127.0.0.1");
        ASSERT_TRUE(phone.write("GET " + photo + " HTTP/1.1\r\nHost: x\r\n\r\n"));
        if (phone.answer().first == 200) ++served;
    }
    EXPECT_EQ(served, 10);
    for (int a = 1; a <= 5; ++a)
        EXPECT_LE(svc->answers().heldBy("127.0.7." + std::to_string(a)), kShare);
}

// Sixteen users open the feed at once, a popular post on its first page, while other answers
// hold the budget: each page waits its turn instead of being refused, and all are answered.
TEST_F(AnswerSharesTest, SixteenFeedPagesWithAPopularPostAreAllAnswered) {
    constexpr size_t kBudget = size_t(16) << 20;
    settings(kBudget, size_t(8) << 20, size_t(8) << 20);
    serve();
    auto reader = remote("reader");
    const std::string readerId = signUp(reader, "reader")->objectId();
    auto svc = service();
    auto asOperator = [&](const std::string& className, Json changes) {
        auto answer = svc->handleAsOperator("records.save", {{"className", className}, {"changes", std::move(changes)}});
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body["record"].value("objectId", "");
    };
    Json comments = Json::array();
    for (int c = 0; c < 300; ++c)
        comments.push_back(pointer("TQComment", asOperator("TQComment", {{"commentCreator", pointer("_User", readerId)},
                                                                          {"toUser", pointer("_User", readerId)},
                                                                          {"commentContent", "赞" + std::to_string(c)}})));
    Json likes = Json::array();
    for (int l = 0; l < 3000; ++l) likes.push_back(pointer("_User", "liker" + std::to_string(l)));
    for (int i = 0; i < 3; ++i)
        asOperator("TQActivity", {{"creator", pointer("_User", readerId)}, {"isDel", 0}, {"activityContent", "平常" + std::to_string(i)}});
    asOperator("TQActivity", {{"creator", pointer("_User", readerId)}, {"isDel", 0}, {"activityContent", "火了"},
                              {"likes", likes}, {"comments", comments}, {"likeNum", 3000}});
    const std::string page = post("/api", reader->makeRequest(
        "records.find", {{"className", "TQActivity"}, {"where", {{"isDel", 0}}}, {"order", "-createdAt"}, {"limit", 5},
                         {"include", {"likes", "creator", "comments", "comments.commentCreator", "comments.toUser"}}}).toJson().dump());
    {
        RawConnection alone(server->port(), "127.0.0.1");
        ASSERT_TRUE(alone.write(page));
        auto [status, answer] = alone.answer(size_t(64) << 20);
        ASSERT_TRUE(answer.ok()) << answer.message;
        ASSERT_EQ(answer.body["results"][0]["likes"].size(), 3000u);
    }
    ASSERT_TRUE(arrives([&] { return svc->answers().inFlight() == 0; }));
    // Other answers hold all of the budget: big ones their three quarters, small ones the rest.
    std::vector<backend::AnswerReservation> others;
    for (int i = 0; i < 2; ++i) {
        others.push_back(svc->answers().open());
        ASSERT_TRUE(others.back().add(kBudget / 8 * 3));
    }
    do others.push_back(svc->answers().open());
    while (others.back().add(svc->answers().limits().smallBytes()));
    std::vector<std::thread> users;
    std::vector<int> codes(16, -1);
    std::vector<size_t> likesShown(16, 0);
    for (int u = 0; u < 16; ++u)
        users.emplace_back([&, u] {
            RawConnection client(server->port(), ("127.0.8." + std::to_string(u + 1)).c_str());
            if (!client.write(page)) return;
            auto [status, answer] = client.answer(size_t(64) << 20);
            codes[u] = int(answer.code);
            if (answer.ok()) likesShown[u] = answer.body["results"][0]["likes"].size();
        });
    // Once the first page waits, the others' answers are sent and let go.
    EXPECT_TRUE(arrives([&] { return svc->answers().waiting() > 0; }));
    others.clear();
    for (auto& user : users) user.join();
    EXPECT_EQ(codes, std::vector<int>(16, 0));
    EXPECT_EQ(likesShown, std::vector<size_t>(16, 3000));
    EXPECT_TRUE(arrives([&] { return svc->answers().inFlight() == 0; }));
}

// The app's own pages pass under the default limits, includes and all: the feed (5 posts with
// their likes, comments and who wrote them), a channel's page, the channel list, a user's posts.
class AppPagesTest : public ServedTest {};

TEST_F(AppPagesTest, TheAppsPagesPassUnderTheDefaultLimits) {
    auto alice = remote("alice"), bob = remote("bob");
    const std::string aliceId = signUp(alice, "alice")->objectId(), bobId = signUp(bob, "bob")->objectId();
    auto save = [&](const std::shared_ptr<backend::Client>& by, const std::string& className, Json changes) {
        auto answer = by->send(by->makeRequest("records.save", {{"className", className}, {"changes", std::move(changes)}}));
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body["record"].value("objectId", "");
    };
    const std::string channel = save(alice, "TQChannel", {{"channelName", "c"}, {"creator", pointer("_User", aliceId)}});
    for (int i = 0; i < 8; ++i) {
        const std::string post = save(alice, "TQActivity",
                                      {{"creator", pointer("_User", aliceId)}, {"isDel", 0}, {"activityContent", std::string(2000, 'p')},
                                       {"channel", pointer("TQChannel", channel)}, {"likes", Json::array()},
                                       {"comments", Json::array()}});
        auto liked = bob->send(bob->makeRequest(
            "records.save", {{"className", "TQActivity"}, {"objectId", post},
                             {"changes", {{"likes", {{"__op", "AddUnique"}, {"objects", Json::array({pointer("_User", bobId)})}}}}}}));
        ASSERT_TRUE(liked.ok()) << liked.message;
        const std::string comment = save(bob, "TQComment", {{"commentCreator", pointer("_User", bobId)}, {"activity", pointer("TQActivity", post)},
                                                            {"toUser", pointer("_User", aliceId)}, {"commentContent", "nice"}});
        auto attached = bob->send(bob->makeRequest(
            "records.save", {{"className", "TQActivity"}, {"objectId", post},
                             {"changes", {{"comments", {{"__op", "Add"}, {"objects", Json::array({pointer("TQComment", comment)})}}}}}}));
        ASSERT_TRUE(attached.ok()) << attached.message;
    }
    auto page = [&](const std::string& className, Json where, const char* order, int64_t limit, Json include) {
        auto answer = bob->send(bob->makeRequest("records.find", {{"className", className}, {"where", std::move(where)},
                                                                  {"order", order}, {"limit", limit}, {"include", std::move(include)}}));
        EXPECT_TRUE(answer.ok()) << className << ": " << answer.message;
        return answer;
    };
    auto feed = page("TQActivity", {{"isDel", 0}}, "-createdAt", 5,
                     {"likes", "creator", "comments", "comments.commentCreator", "comments.toUser", "channel"});
    ASSERT_EQ(feed.body["results"].size(), 5u);
    const Json& first = feed.body["results"][0];
    EXPECT_EQ(first["likes"][0].value("objectId", ""), bobId);
    EXPECT_EQ(first["likes"][0].value("__type", ""), "Object");
    EXPECT_EQ(first["comments"][0]["commentCreator"].value("username", ""), "bob");
    EXPECT_EQ(first["comments"][0]["toUser"].value("username", ""), "alice");
    auto channelPage = page("TQActivity", {{"isDel", 0}, {"channel", pointer("TQChannel", channel)}}, "-hotNum", 5,
                            {"channel", "likes", "creator", "comments"});
    EXPECT_EQ(channelPage.body["results"].size(), 5u);
    auto channels = page("TQChannel", Json::object(), "-createdAt", 20, Json::array());
    EXPECT_EQ(channels.body["results"].size(), 1u);
    auto cards = page("TQConfig_Card", Json::object(), "cardNo", 1000, Json::array());
    EXPECT_TRUE(cards.ok());
    auto users = page("_User", {{"objectId", {{"$in", Json::array({aliceId, bobId})}}}}, "createdAt", 100,
                      Json::array({"activityArray", "activityArray.creator"}));
    EXPECT_EQ(users.body["results"].size(), 2u);
    EXPECT_TRUE(arrives([&] { return service()->answers().inFlight() == 0; }));
}

// What an answer holds in memory is counted before it is kept, as trees take it and not as its
// text: while a page of posts with their comments and likers is held, the process has grown by
// no more than the answer budget counts for it (the allocator's own figures, in process).
class AnswerMemoryTest : public BackendTest {
protected:
    static size_t allocated() {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }
};

TEST_F(AnswerMemoryTest, APageHoldsNoMoreThanItsBudgetCounts) {
    auto svc = service();
    auto asOperator = [&](const std::string& className, Json changes) {
        auto answer = svc->handleAsOperator("records.save", {{"className", className}, {"changes", std::move(changes)}});
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body["record"].value("objectId", "");
    };
    auto reader = device("reader");
    const std::string readerId = signUp(reader, "reader")->objectId();
    const std::string author = signUp(device("author"), "author")->objectId();
    for (int i = 0; i < 20; ++i) {
        Json comments = Json::array();
        for (int c = 0; c < 30; ++c)
            comments.push_back(pointer("TQComment", asOperator("TQComment", {{"commentCreator", pointer("_User", readerId)},
                                                                              {"toUser", pointer("_User", author)},
                                                                              {"commentContent", "说得好" + std::to_string(c)}})));
        Json likes = Json::array({pointer("_User", readerId), pointer("_User", author)});
        for (int l = 0; l < 200; ++l) likes.push_back(pointer("_User", "gone" + std::to_string(l)));
        asOperator("TQActivity", {{"creator", pointer("_User", author)}, {"isDel", 0}, {"activityContent", "今天的心情" + std::to_string(i)},
                                  {"likes", std::move(likes)}, {"comments", std::move(comments)}, {"likeNum", 202}});
    }
    const backend::Request page = reader->makeRequest(
        "records.find", {{"className", "TQActivity"}, {"where", {{"isDel", 0}}}, {"order", "-createdAt"}, {"limit", 20},
                         {"include", {"likes", "creator", "comments", "comments.commentCreator", "comments.toUser"}}});
    // Once first, so that what the store keeps of its pages is there before the count.
    ASSERT_TRUE(svc->handleShared(page).ok());
    ASSERT_EQ(svc->answers().inFlight(), 0u);
    const size_t before = allocated();
    auto answer = svc->handleShared(page);
    const size_t grown = allocated() - std::min(before, allocated());
    ASSERT_TRUE(answer.ok()) << answer.message;
    ASSERT_EQ(answer.body["results"].size(), 20u);
    EXPECT_GE(svc->answers().inFlight(), grown) << "the answer holds more than it counted";
    EXPECT_GT(grown, size_t(100) << 10);
    answer = backend::Answer();
    EXPECT_EQ(svc->answers().inFlight(), 0u);
}

}  // namespace
}  // namespace backendtest

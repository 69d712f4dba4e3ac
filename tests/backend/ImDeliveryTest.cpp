// The messaging client's intake on its own, with the service played by the test: what it
// hands on, in which order, and what it tells the service, whatever order pages and copies
// come in.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/messaging/ImDelivery.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "tests/backend/BackendFixture.h"

namespace backendtest {
namespace {

using backend::Answer;
using backend::ImDelivery;
using backend::Json;

class ImDeliveryTest : public BackendTest {
protected:
    struct Call {
        std::string kind;
        Json body;
        std::function<void(Answer)> answer;
    };

    void SetUp() override {
        delivery = ImDelivery::make(
            [this](const std::string& kind, Json body, std::function<void(Answer)> onMain) {
                calls.push_back({kind, std::move(body), std::move(onMain)});
            },
            [this](const Json& event) {
                const std::string text = event["message"].value("content", "");
                if (refuse == text) return ImDelivery::Outcome::notKept;
                if (hold == text) {
                    hold.clear();
                    return ImDelivery::Outcome::waiting;
                }
                handed.push_back(event.value("type", "") == "receipt" ? "delivered:" + text : text);
                return ImDelivery::Outcome::kept;
            });
    }
    static Json event(int64_t seq, const std::string& text, std::optional<int64_t> prev = std::nullopt) {
        Json e{{"type", "message"}, {"conv", "c"}, {"seq", seq}, {"message", {{"id", text}, {"content", text}}}};
        if (prev) e["prev"] = *prev;
        return e;
    }
    // The open, answered with `page`.
    void open(Json page) {
        Json body = Json::object();
        delivery->opening(body);
        opened.push_back(body);
        delivery->takePage(page);
    }
    // The oldest call made and not answered yet, answered.
    Call answerNext(Answer answer) {
        EXPECT_FALSE(calls.empty());
        Call call = calls.front();
        calls.pop_front();
        call.answer(answer);
        return call;
    }

    std::shared_ptr<ImDelivery> delivery;
    std::deque<Call> calls;
    std::vector<Json> opened;
    std::vector<std::string> handed;
    std::string refuse, hold;
};

TEST_F(ImDeliveryTest, CopiesWaitForTheirTurnAndGapsAreAskedFor) {
    open(Json{{"pending", {event(3, "a"), event(7, "b")}}, {"through", 9}});
    EXPECT_EQ(handed, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(delivery->position(), 9);
    runFor(ImDelivery::kAckGatherSeconds);
    auto told = answerNext(Answer::success());
    EXPECT_EQ(told.kind, "messaging.received");
    EXPECT_EQ(told.body["upTo"], 9);
    // 12 follows 11, which has not come: it waits, and what is missing is asked for.
    delivery->takeCopy(event(12, "d", 11));
    EXPECT_EQ(handed.size(), 2u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().kind, "messaging.pending");
    EXPECT_EQ(calls.front().body["upTo"], 9);
    // 11 comes on the line meanwhile, then the page with both, then 11 again.
    delivery->takeCopy(event(11, "c", 9));
    answerNext(Answer::success(Json{{"pending", {event(11, "c"), event(12, "d")}}, {"through", 12}}));
    delivery->takeCopy(event(11, "c", 9));
    EXPECT_EQ(handed, (std::vector<std::string>{"a", "b", "c", "d"})) << "each once, in order";
    runFor(ImDelivery::kAckGatherSeconds);
    EXPECT_EQ(answerNext(Answer::success()).body["upTo"], 12);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ImDeliveryTest, MissedConversationsComeFirstAndAreToldAsRead) {
    open(Json{{"missed", {{{"conv", "c"}, {"through", "m2"}, {"messages", {{{"id", "m1"}, {"content", "old1"}},
                                                                              {{"id", "m2"}, {"content", "old2"}}}}}}},
              {"pending", {event(5, "new")}},
              {"more", true}});
    EXPECT_EQ(handed, (std::vector<std::string>{"old1", "old2", "new"}));
    // The next page tells both what was kept and what was read back.
    auto next = answerNext(Answer::success(Json{{"pending", Json::array()}, {"through", 5}}));
    EXPECT_EQ(next.kind, "messaging.pending");
    EXPECT_EQ(next.body["upTo"], 5);
    EXPECT_EQ(next.body["read"], Json::array({{{"conv", "c"}, {"through", "m2"}}}));
    runFor(ImDelivery::kAckGatherSeconds);
    EXPECT_TRUE(calls.empty()) << "nothing new to tell";
    // An open later tells where this client stands.
    open(Json{{"pending", Json::array()}, {"through", 5}});
    EXPECT_EQ(opened.back()["upTo"], 5);
    EXPECT_FALSE(opened.back().contains("read"));
}

TEST_F(ImDeliveryTest, WhatIsNotKeptComesAgainAfterAPauseAndNothingOvertakesIt) {
    refuse = "b";
    open(Json{{"pending", {event(1, "a"), event(2, "b"), event(3, "c")}}, {"through", 3}});
    EXPECT_EQ(handed, std::vector<std::string>{"a"});
    EXPECT_EQ(delivery->position(), 1);
    delivery->takeCopy(event(4, "d", 3));
    EXPECT_EQ(handed, std::vector<std::string>{"a"});
    EXPECT_TRUE(calls.empty()) << "asked again only after a pause";
    runFor(ImDelivery::kFirstRetrySeconds);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().body["upTo"], 1);
    // The page fails: asked again after a longer pause.
    answerNext(Answer::unreachable("blip"));
    runFor(ImDelivery::kFirstRetrySeconds);
    EXPECT_TRUE(calls.empty());
    runFor(ImDelivery::kFirstRetrySeconds);
    ASSERT_EQ(calls.size(), 1u);
    refuse.clear();
    answerNext(Answer::success(Json{{"pending", {event(2, "b"), event(3, "c"), event(4, "d")}}, {"through", 4}}));
    EXPECT_EQ(handed, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(ImDeliveryTest, AnEventThatMustWaitHoldsTheOnesAfterIt) {
    hold = "b";
    open(Json{{"pending", {event(1, "a"), event(2, "b")}}, {"through", 2}});
    runFor(ImDelivery::kAckGatherSeconds);
    delivery->takeCopy(event(3, "c", 2));
    EXPECT_EQ(handed, std::vector<std::string>{"a"});
    delivery->resume();
    EXPECT_EQ(handed, (std::vector<std::string>{"a", "b", "c"}));
    // The acknowledgement on its way when it waited said 1; the next says 3.
    EXPECT_EQ(answerNext(Answer::success()).body["upTo"], 1);
    runFor(ImDelivery::kAckGatherSeconds);
    EXPECT_EQ(answerNext(Answer::success()).body["upTo"], 3);
}

TEST_F(ImDeliveryTest, AnAcknowledgementNotHeardIsToldAgain) {
    open(Json{{"pending", {event(1, "a")}}, {"through", 1}});
    runFor(ImDelivery::kAckGatherSeconds);
    EXPECT_EQ(answerNext(Answer::unreachable("blip")).body["upTo"], 1);
    EXPECT_TRUE(calls.empty());
    runFor(ImDelivery::kFirstRetrySeconds);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().kind, "messaging.received");
    EXPECT_EQ(answerNext(Answer::success()).body["upTo"], 1);
    runFor(60);
    EXPECT_TRUE(calls.empty()) << "heard: nothing more to tell";
}

TEST_F(ImDeliveryTest, WhatIsKeptMeanwhileIsToldInOneAcknowledgement) {
    open(Json{{"pending", {event(1, "a")}}, {"through", 1}});
    EXPECT_EQ(answerNext(Answer::success()).body["upTo"], 1) << "the first is told at once";
    delivery->takeCopy(event(2, "b", 1));
    delivery->takeCopy(event(3, "c", 2));
    EXPECT_TRUE(calls.empty()) << "gathering what is kept meanwhile";
    runFor(ImDelivery::kAckGatherSeconds);
    ASSERT_EQ(calls.size(), 1u);
    auto told = answerNext(Answer::success());
    EXPECT_EQ(told.kind, "messaging.received");
    EXPECT_EQ(told.body["upTo"], 3);
    // A copy while one is on its way is told after it, gathered again.
    delivery->takeCopy(event(4, "d", 3));
    runFor(ImDelivery::kAckGatherSeconds);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(answerNext(Answer::success()).body["upTo"], 4);
    // A new open drops the gathering of the one before; the open carries where it stands.
    delivery->takeCopy(event(5, "e", 4));
    open(Json{{"pending", Json::array()}, {"through", 5}});
    EXPECT_EQ(opened.back()["upTo"], 5);
    runFor(ImDelivery::kAckGatherSeconds);
    EXPECT_TRUE(calls.empty()) << "the open told it";
    EXPECT_EQ(handed, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// A read-back too long for one page comes part by part, oldest first: each part is told read
// through its last message with the next page, which goes on after it; receipts read back are
// handed on as receipts.
TEST_F(ImDeliveryTest, AReadBackIsTakenPartByPartToTheEnd) {
    auto message = [](const std::string& text) { return Json{{"id", text}, {"content", text}}; };
    open(Json{{"missed",
               {{{"conv", "c"}, {"through", "old2"}, {"messages", {message("old1"), message("old2")}}, {"more", true}},
                {{"conv", "c"}, {"kind", "receipt"}, {"through", "mine"}, {"messages", {message("mine")}}}}},
              {"pending", Json::array()},
              {"more", true}});
    EXPECT_EQ(handed, (std::vector<std::string>{"old1", "old2", "delivered:mine"}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().kind, "messaging.pending");
    EXPECT_EQ(calls.front().body["read"], Json::array({{{"conv", "c"}, {"through", "old2"}},
                                                       {{"conv", "c"}, {"through", "mine"}, {"kind", "receipt"}}}));
    EXPECT_FALSE(calls.front().body.contains("upTo"));
    answerNext(Answer::success(Json{{"missed", {{{"conv", "c"}, {"through", "old3"}, {"messages", {message("old3")}}}}},
                                    {"pending", {event(7, "new")}},
                                    {"through", 7}}));
    EXPECT_EQ(handed, (std::vector<std::string>{"old1", "old2", "delivered:mine", "old3", "new"}));
    runFor(ImDelivery::kAckGatherSeconds);
    auto told = answerNext(Answer::success());
    EXPECT_EQ(told.body["upTo"], 7);
    EXPECT_EQ(told.body["read"], Json::array({{{"conv", "c"}, {"through", "old3"}}}));
}

// A place the service never sent (its store is older than this client's place) is refused:
// the client forgets it and takes the inbox from the service's place, as an open does.
TEST_F(ImDeliveryTest, APlaceTheServiceRefusesIsForgotten) {
    open(Json{{"pending", {event(40, "a")}}, {"through", 40}});
    auto told = answerNext(Answer::failure(backend::errc::kAcknowledgementAhead, "never sent"));
    EXPECT_EQ(told.body["upTo"], 40);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().kind, "messaging.pending");
    EXPECT_FALSE(calls.front().body.contains("upTo")) << "the place is forgotten";
    answerNext(Answer::success(Json{{"pending", {event(3, "b")}}, {"through", 3}}));
    EXPECT_EQ(handed, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(delivery->position(), 3);
    // An open refused so is asked again without it.
    Json body = Json::object();
    delivery->opening(body);
    EXPECT_EQ(body["upTo"], 3);
    EXPECT_TRUE(delivery->openFailed(Answer::failure(backend::errc::kAcknowledgementAhead, "never sent")));
    body = Json::object();
    delivery->opening(body);
    EXPECT_FALSE(body.contains("upTo"));
    EXPECT_FALSE(delivery->openFailed(Answer::unreachable("blip"))) << "any other failure keeps the place";
}

}  // namespace
}  // namespace backendtest

/*
 * Checks how request values are escaped and how a request travels from XHHTTPClient through its
 * operation to the handlers. No server is needed: a handler registered for the base address saves
 * each request in seen and answers with whatever reply returns. A test sets reply before sending,
 * passes in handlers that fill a Result, and runs the loop until one of them has been called. The
 * handlers hold the Result by reference, so it must stay alive until then.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "app/spare/XHHTTPClient.h"
#include "app/spare/XHURLEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The name is kept apart from the text because most of the tested characters are not allowed in a
// test name.
struct EncodeCase {
    std::string text;
    std::string encoded;
    const char* name;
};

class URLEncodingTest : public ::testing::TestWithParam<EncodeCase> {};

// Escaping works on UTF-8 bytes, so one Chinese character becomes three escapes. A space turns
// into %20 and a plus sign into %2B, so the two cannot be mixed up when the form is read back.
TEST_P(URLEncodingTest, EscapesAllButUnreserved) {
    EXPECT_EQ(XHURLEncoding::urlEncodedUTF8String(GetParam().text), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Values, URLEncodingTest,
    ::testing::Values(EncodeCase{"abcXYZ019", "abcXYZ019", "letters_digits"},
                      EncodeCase{"-_.!~*'()", "-_.!~*'()", "marks"}, EncodeCase{"a b", "a%20b", "space"},
                      EncodeCase{"x&y", "x%26y", "ampersand"}, EncodeCase{"100%", "100%25", "percent"},
                      EncodeCase{"a=b", "a%3Db", "equals"}, EncodeCase{"1+1", "1%2B1", "plus"},
                      EncodeCase{"#tag", "%23tag", "hash"},
                      EncodeCase{";/?:@$,{}<>", "%3B%2F%3F%3A%40%24%2C%7B%7D%3C%3E", "reserved"},
                      EncodeCase{"[\"]\r\n", "%5B%22%5D%0D%0A", "brackets_quote_line_end"},
                      EncodeCase{"你好", "%E4%BD%A0%E5%A5%BD", "chinese"}, EncodeCase{"", "", "empty"}),
    [](const auto& info) { return std::string(info.param.name); });

// A request as the in-process handler saw it, and what the handlers got.
struct Seen {
    // Held while a request is added, so overlapping calls of the handler cannot damage the vector.
    std::mutex mutex;
    std::vector<fnd::UrlRequest> requests;
};

class HTTPClientTest : public testenv::Test {
protected:
    // Used both as the client's base setting and as the key of the in-process handler; the two
    // must match for requests to end up here.
    static constexpr const char* kBase = "http://localhost:18080";

    void SetUp() override {
        fnd::Settings::shared()->set(XHHTTPClient::kBaseUrlSetting, kBase);
        // The handler looks up reply when a request arrives, so a test can replace it after SetUp
        // and even between two requests.
        fnd::UrlSession::shared()->registerHandler(kBase, [this](const fnd::UrlRequest& request) {
            {
                // The inner block releases the lock before reply runs.
                std::lock_guard lock(seen.mutex);
                seen.requests.push_back(request);
            }
            return reply(request);
        });
    }
    // The session is shared and its handler captures this fixture. Left registered, it could be
    // called after the fixture has been destroyed.
    void TearDown() override { fnd::UrlSession::shared()->unregisterHandler(kBase); }

    // With declareLength false the Content-Length header is left out, which is how a response of
    // unknown size is made. The body is the same either way.
    static fnd::UrlResponse response(int status, const std::string& body, bool declareLength = true) {
        fnd::UrlResponse r;
        r.status = status;
        r.body.assign(body.begin(), body.end());
        if (declareLength) r.headers["Content-Length"] = std::to_string(body.size());
        return r;
    }

    // Answers 200 with a small JSON object unless a test replaces it. The pair holds a response or
    // an error: an empty response with an error set plays a connection that failed.
    std::function<std::pair<std::optional<fnd::UrlResponse>, fnd::MaybeError>(const fnd::UrlRequest&)> reply =
        [](const fnd::UrlRequest&) { return std::make_pair(std::optional(response(200, R"({"ok":true})")), fnd::MaybeError()); };
    Seen seen;
};

// Holds what the handlers reported. json and failed are separate flags so that a test can tell
// which handler ran, and json without a value means the request succeeded but its body gave
// nothing usable.
struct Result {
    bool json = false, failed = false, onMain = false;
    std::optional<fnd::Value> value;
    std::optional<fnd::UrlResponse> response;
    std::optional<fnd::Data> data;
    fnd::MaybeError error;
    std::vector<std::string> order;
};

// The thread is checked inside the handler, since that is the only place where it can be seen. The
// Result is captured by reference and must outlive the request.
XHOperationNetworkKit::JSONSuccessHandler jsonInto(Result& r) {
    return [&r](std::optional<fnd::Value> v) {
        r.json = true;
        r.onMain = fnd::RunLoop::main().isMainThread();
        r.value = std::move(v);
        r.order.push_back("json");
    };
}

// Copies the data and the response, which are only passed by reference, so they can be read after
// the handler has returned. Both stay empty when no response came at all.
XHOperationNetworkKit::FailureHandler failureInto(Result& r) {
    return [&r](const std::optional<fnd::Data>& d, const std::optional<fnd::UrlResponse>& resp, fnd::MaybeError e) {
        r.failed = true;
        r.onMain = fnd::RunLoop::main().isMainThread();
        r.data = d;
        r.response = resp;
        r.error = std::move(e);
        r.order.push_back("failure");
    };
}

TEST_F(HTTPClientTest, GetCarriesTheFormInTheBodyJsonComesBackOnTheMainQueue) {
    Result r;
    // Keys and values both contain characters that need escaping, and one value is a number. In
    // the body "a b" becomes a%20b, 3 is written as plain digits, and the pairs keep the order
    // given here.
    fnd::Dictionary params{{"a b", "x&y"}, {"q", "100% #1 a=b+c"}, {"n", 3}};
    XHHTTPClient::GETPath("/items", params, jsonInto(r), failureInto(r));
    ASSERT_TRUE(runUntil([&] { return r.json || r.failed; }));
    EXPECT_TRUE(r.json);
    EXPECT_TRUE(r.onMain);
    ASSERT_TRUE(r.value);
    EXPECT_TRUE((*r.value)["ok"].asBool());

    ASSERT_EQ(seen.requests.size(), 1u);
    const auto& sent = seen.requests[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.url, std::string(kBase) + "/items");  // the parameters stay out of the address
    EXPECT_EQ(sent.timeoutSeconds, 30);
    EXPECT_EQ(std::string(sent.body.begin(), sent.body.end()), "a%20b=x%26y&q=100%25%20%231%20a%3Db%2Bc&n=3");
    EXPECT_TRUE(sent.headers.empty());
}

TEST_F(HTTPClientTest, PostGoesUnderTheBaseAndDeleteIsAPostToThePathItself) {
    Result post, del;
    XHHTTPClient::POSTPath("/p", {}, jsonInto(post), failureInto(post));
    // Takes a complete address, unlike POSTPath, which puts the base in front of its path.
    XHHTTPClient::DELETEPath(std::string(kBase) + "/d/7", {{"id", "7"}}, jsonInto(del), failureInto(del));
    ASSERT_TRUE(runUntil([&] { return (post.json || post.failed) && (del.json || del.failed); }));
    EXPECT_TRUE(post.json);
    EXPECT_TRUE(del.json);
    ASSERT_EQ(seen.requests.size(), 2u);
    // The two requests may arrive in either order, so they are looked up by address and not by
    // position.
    std::map<std::string, fnd::UrlRequest> byUrl;
    for (auto& q : seen.requests) byUrl[q.url] = q;
    EXPECT_EQ(byUrl[std::string(kBase) + "/p"].method, "POST");
    EXPECT_TRUE(byUrl[std::string(kBase) + "/p"].body.empty());  // an empty form is an empty body
    EXPECT_EQ(byUrl[std::string(kBase) + "/d/7"].method, "POST");
}

struct BodyCase {
    std::string name;
    int status;
    std::string body;
    bool json;        // the JSON handler is called
    bool hasValue;    // ... with a value
};

// HTTPClientTest already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class HTTPClientBodyTest : public HTTPClientTest, public ::testing::WithParamInterface<BodyCase> {};

// The status picks the handler: 200, 201 and 204 go to the JSON handler, while 302, 404 and 500 go
// to the failure handler. The body only decides whether there is a value, and it must be a
// complete object or array: the bare number 42 is accepted as a success but gives none.
TEST_P(HTTPClientBodyTest, StatusAndBodyDecide) {
    const auto c = GetParam();
    // The case is captured by value because reply belongs to the fixture and outlives this
    // function's locals.
    reply = [c](const fnd::UrlRequest&) { return std::make_pair(std::optional(response(c.status, c.body)), fnd::MaybeError()); };
    Result r;
    XHHTTPClient::POSTPath("/x", {}, jsonInto(r), failureInto(r));
    ASSERT_TRUE(runUntil([&] { return r.json || r.failed; }));
    EXPECT_TRUE(r.onMain);
    EXPECT_EQ(r.json, c.json);
    EXPECT_EQ(r.failed, !c.json);
    EXPECT_EQ(r.value.has_value(), c.hasValue);
    if (r.failed) {
        // an HTTP failure: the caller reads the status; there is no transport error
        EXPECT_FALSE(r.error);
        ASSERT_TRUE(r.response);
        EXPECT_EQ(r.response->status, c.status);
        ASSERT_TRUE(r.data);
        EXPECT_EQ(std::string(r.data->begin(), r.data->end()), c.body);
    }
}

// The closed nesting is balanced, so its depth alone is what denies it a value; the open one is
// cut short as well.
INSTANTIATE_TEST_SUITE_P(
    Bodies, HTTPClientBodyTest,
    ::testing::Values(BodyCase{"object", 200, R"({"a":1})", true, true}, BodyCase{"array", 201, "[1,2]", true, true},
                      BodyCase{"not_json", 200, "<html>", true, false}, BodyCase{"bare_number", 200, "42", true, false},
                      BodyCase{"empty_204", 204, "", true, false}, BodyCase{"truncated", 200, R"({"a":)", true, false},
                      BodyCase{"not_found", 404, R"({"error":"x"})", false, false},
                      // Far deeper than anything is read into values: no value, and no crash.
                      BodyCase{"nested_100k_deep", 200, std::string(100000, '['), true, false},
                      BodyCase{"nested_100k_closed", 200, std::string(100000, '[') + std::string(100000, ']'), true,
                               false},
                      BodyCase{"server_error", 500, "oops", false, false},
                      BodyCase{"redirect_left", 302, "", false, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(HTTPClientTest, ABodyPastTheCapFailsWithAnErrorAndNoJson) {
    // Both halves of the test run under this cap of 64 bytes. The first body is 102 bytes: two
    // brackets around 100 digits.
    fnd::Settings::shared()->set(XHHTTPClient::kMaxBodyBytesSetting, "64");
    reply = [](const fnd::UrlRequest&) {
        return std::make_pair(std::optional(response(200, "[" + std::string(100, '1') + "]")), fnd::MaybeError());
    };
    Result over;
    XHHTTPClient::GETPath("/big", {}, jsonInto(over), failureInto(over));
    ASSERT_TRUE(runUntil([&] { return over.json || over.failed; }));
    EXPECT_FALSE(over.json);
    ASSERT_TRUE(over.error);
    EXPECT_EQ(over.error->code, fnd::url_error::kDataLengthExceedsMaximum);

    // Two brackets around 62 digits make exactly 64 bytes, so a body as long as the cap still
    // passes.
    reply = [](const fnd::UrlRequest&) {
        return std::make_pair(std::optional(response(200, "[" + std::string(62, '1') + "]")), fnd::MaybeError());
    };
    Result within;
    XHHTTPClient::GETPath("/small", {}, jsonInto(within), failureInto(within));
    ASSERT_TRUE(runUntil([&] { return within.json || within.failed; }));
    EXPECT_TRUE(within.json);
    EXPECT_TRUE(within.value.has_value());
}

TEST_F(HTTPClientTest, TransportFailuresAndBadAddressesReachTheFailureHandler) {
    // Returns no response, only an error, as when the connection is refused.
    reply = [](const fnd::UrlRequest&) {
        return std::make_pair(std::optional<fnd::UrlResponse>(),
                              fnd::MaybeError(fnd::Error(fnd::url_error::kCannotConnect, fnd::kUrlErrorDomain, "refused")));
    };
    Result refused, bare, other;
    XHHTTPClient::GETPath("/x", {}, jsonInto(refused), failureInto(refused));
    // DELETEPath uses its argument as the whole address, which is how a bad one can get in. This
    // one lacks a host, and the next has a scheme other than HTTP; both end in the same error
    // code.
    XHHTTPClient::DELETEPath("/items/1", {}, jsonInto(bare), failureInto(bare));  // no scheme or host
    XHHTTPClient::DELETEPath("file:///etc/passwd", {}, jsonInto(other), failureInto(other));
    ASSERT_TRUE(runUntil([&] { return refused.failed && bare.failed && other.failed; }));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, fnd::url_error::kCannotConnect);
    EXPECT_FALSE(refused.response);
    EXPECT_FALSE(refused.data);
    for (auto* r : {&bare, &other}) {
        ASSERT_TRUE(r->error);
        EXPECT_EQ(r->error->code, fnd::url_error::kBadUrl);
        EXPECT_FALSE(r->json);
    }
    // The single request is the refused one, which did reach the handler.
    EXPECT_EQ(seen.requests.size(), 1u);  // the bad addresses were never sent
}

TEST_F(HTTPClientTest, ProgressReportsTheDeclaredLengthBeforeTheResult) {
    struct Case {
        int status;
        bool declare;
        uint64_t total;
        double fraction;
    };
    // The body is 11 bytes in each case. A 200 with a declared length reports 11 and 1.0. Without
    // the length the total is the largest 64-bit value, meaning unknown, and the fraction stays 0.
    // A 201 reports a total of 0 with fraction 1.0 even though its length is declared.
    for (const Case& c : {Case{200, true, 11, 1.0}, Case{200, false, uint64_t(-1), 0.0}, Case{201, true, 0, 1.0}}) {
        reply = [c](const fnd::UrlRequest&) {
            return std::make_pair(std::optional(response(c.status, "hello world", c.declare)), fnd::MaybeError());
        };
        Result r;
        std::vector<std::pair<uint64_t, double>> progress;
        auto op = XHOperationNetworkKit::initWithRequest(
            XHHTTPClient::requestWithURLString(std::string(kBase) + "/f", "GET", {}),
            XHOperationNetworkKit::SuccessHandler([&](const fnd::Data& d, const fnd::UrlResponse& resp) {
                r.order.push_back("success:" + std::string(d.begin(), d.end()) + ":" + std::to_string(resp.status));
            }),
            failureInto(r));
        // Set before the request starts, so that no report is missed.
        op->setProgressHandler([&](uint64_t total, double fraction) {
            progress.emplace_back(total, fraction);
            r.order.push_back("progress");
        });
        op->startRequest();
        // Waits for the finished state and for both entries, one progress and one success, so the
        // test does not depend on which comes first.
        ASSERT_TRUE(runUntil([&] { return op->isFinished() && r.order.size() == 2; }));
        EXPECT_EQ(r.order, (std::vector<std::string>{"progress", "success:hello world:" + std::to_string(c.status)}));
        ASSERT_EQ(progress.size(), 1u);
        EXPECT_EQ(progress[0].first, c.total) << c.status << c.declare;
        EXPECT_NEAR(progress[0].second, c.fraction, 1e-6);
        // Counts the bytes received, so it is 11 even when the length was not declared.
        EXPECT_EQ(op->currentSize(), 11u);
    }
}

TEST_F(HTTPClientTest, AnOperationCancelledBeforeItStartsDoesNotRun) {
    Result r;
    auto op = XHOperationNetworkKit::initWithRequest(XHHTTPClient::requestWithURLString(std::string(kBase) + "/c", "GET", {}),
                                                     jsonInto(r), failureInto(r));
    // Cancelling comes first, and the start that follows must neither send the request nor call a
    // handler. The operation still has to reach its finished state, or anything waiting for it
    // would wait forever.
    op->cancel();
    op->startRequest();
    ASSERT_TRUE(runUntil([&] { return op->isFinished(); }));
    // Gives a late handler a second to show up, since the absence of a call cannot be waited for.
    runFor(1);
    EXPECT_FALSE(r.json || r.failed);
    EXPECT_TRUE(seen.requests.empty());
}

}  // namespace

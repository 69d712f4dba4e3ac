// Outside JSON is read in one linear pass and refused as soon as it passes a limit; what a
// request carries past a limit never reaches the service.
#include <string>

#include <gtest/gtest.h>

#include "platform/backend/protocol/JsonParser.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/server/HttpRoutes.h"
#include "platform/backend/server/ServerState.h"
#include "platform/foundation/Settings.h"
#include "tests/backend/BackendFixture.h"

namespace backendtest {
namespace {

using namespace backend;

// An object of `count` keys "k0", "k1", ... with the value 0.
std::string objectOfKeys(size_t count) {
    std::string text = "{";
    for (size_t i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return text + "}";
}

std::string nested(int levels) { return std::string(size_t(levels), '[') + std::string(size_t(levels), ']'); }

std::string arrayOfZeros(size_t count) {
    std::string text = "[";
    for (size_t i = 0; i < count; ++i) text += i ? ",0" : "0";
    return text + "]";
}

struct ParseCase {
    const char* name;
    std::string text;
    const char* refusal;  // part of the error; empty: parsed
};

class JsonParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(JsonParserTest, ParsedOrRefusedWithWhy) {
    const auto& c = GetParam();
    auto parsed = parseJson(c.text);
    if (std::string(c.refusal).empty()) {
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_EQ(parsed.value, Json::parse(c.text));  // the same tree the library's parser makes
    } else {
        EXPECT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error.find(c.refusal), std::string::npos) << parsed.error;
        EXPECT_TRUE(parsed.value.is_null());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, JsonParserTest,
    ::testing::Values(
        ParseCase{"keys_at_cap", objectOfKeys(limits::kMaxObjectKeys), ""},
        ParseCase{"keys_past_cap", objectOfKeys(limits::kMaxObjectKeys + 1), "more than 1000 keys"},
        ParseCase{"keys_past_cap_nested", "{\"body\":{\"fields\":" + objectOfKeys(5000) + "}}", "more than 1000 keys"},
        ParseCase{"depth_at_cap", nested(limits::kMaxRequestDepth), ""},
        ParseCase{"depth_past_cap", nested(limits::kMaxRequestDepth + 1), "nested more than 64"},
        ParseCase{"depth_hundred_thousand", nested(100000), "nested more than 64"},
        ParseCase{"values_at_cap", arrayOfZeros(limits::kMaxRequestValues - 1), ""},
        ParseCase{"values_past_cap", arrayOfZeros(limits::kMaxRequestValues), "more than 200000 values"},
        ParseCase{"scalars_and_unicode", R"({"s":"\u4f60\u597d","i":-3,"u":18446744073709551615,"f":1.5,"b":true,"n":null})",
                  ""},
        ParseCase{"truncated", R"({"a":[1,2)", "parse error"},
        ParseCase{"trailing_garbage", R"({"a":1} x)", "parse error"},
        ParseCase{"empty_text", "", "parse error"},
        ParseCase{"invalid_utf8", "\"\xff\"", "parse error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonParserOrderTest, KeysKeepOrderRepeatedKeyTakesLastValue) {
    auto parsed = parseJson(R"({"z":1,"a":{"y":[1,{"q":2}],"b":3},"z":4,"m":5})");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.value.dump(), R"({"z":4,"a":{"y":[1,{"q":2}],"b":3},"m":5})");
    EXPECT_EQ(parsed.value.dump(), Json::parse(R"({"z":1,"a":{"y":[1,{"q":2}],"b":3},"z":4,"m":5})").dump());
    // Repeats do not count twice against the cap.
    std::string repeats = "{";
    for (int i = 0; i < 3000; ++i) repeats += std::string(i ? "," : "") + "\"k" + std::to_string(i % 10) + "\":" + std::to_string(i);
    auto repeated = parseJson(repeats + "}");
    ASSERT_TRUE(repeated.ok()) << repeated.error;
    EXPECT_EQ(repeated.value.size(), 10u);
    EXPECT_EQ(repeated.value["k9"], 2999);
}

TEST(JsonParserOrderTest, ARepeatedKeyIsFoundInSmallAndLargeObjectsAlike) {
    // Sizes around the point where an object's keys go into a table.
    for (int keys : {1, 2, 31, 32, 33, 34, 80}) {
        SCOPED_TRACE(keys);
        std::string text = "{";
        for (int i = 0; i < keys; ++i) text += std::string(i ? "," : "") + "\"k" + std::to_string(i) + "\":" + std::to_string(i);
        // The first and the last key again, then one new key, then the first once more.
        text += ",\"k0\":\"first\",\"k" + std::to_string(keys - 1) + "\":\"last\",\"new\":1,\"k0\":\"again\"}";
        auto parsed = parseJson(text);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_EQ(parsed.value.dump(), Json::parse(text).dump());
        EXPECT_EQ(parsed.value.size(), size_t(keys) + 1);
        EXPECT_EQ(parsed.value.begin().key(), "k0");
        EXPECT_EQ(parsed.value["k0"], "again");
    }
}

TEST(JsonParserOrderTest, AnswersHaveNoKeyOrValueCapButADepthCap) {
    EXPECT_TRUE(parseJson(objectOfKeys(5000), JsonParseLimits::forAnswers()).ok());
    EXPECT_TRUE(parseJson(arrayOfZeros(limits::kMaxRequestValues + 10), JsonParseLimits::forAnswers()).ok());
    EXPECT_FALSE(parseJson(nested(limits::kMaxAnswerDepth + 1), JsonParseLimits::forAnswers()).ok());
}

// A save whose record has more keys than the cap, sent as the server gets it: refused with the
// reason, and no record (nor anything else of the request) is written.
TEST_F(BackendTest, ARecordOverTheKeyCapIsRefusedBeforeAnythingIsWritten) {
    auto state = std::make_shared<ServerState>(service(), ServerOptions{}, nullptr, std::make_shared<WorkerPool>(1));
    auto count = [&] {
        return service()->handleAsOperator("records.count", Json{{"className", "TQActivity"}}).body.value("count", int64_t(-1));
    };
    auto send = [&](const std::string& fields) {
        std::string body = R"({"kind":"records.save","appId":")" + fnd::Settings::shared()->get("backend_app_id") +
                           R"(","clientKey":")" + fnd::Settings::shared()->get("backend_client_key") +
                           R"(","installationId":"attacker-device","installationSecret":"attacker-secret",)" +
                           R"("body":{"className":"TQActivity","changes":)" + fields + "}}";
        http_routes::HttpRequest request{boost::beast::http::verb::post, http_routes::kApiPath, 11};
        request.body() = body;
        request.prepare_payload();
        auto response = http_routes::answer(*state, request);
        return std::pair{response.result_int(), Answer::fromJson(Json::parse(response.body()))};
    };
    auto activitiesBefore = count();
    auto [status, answer] = send(objectOfKeys(limits::kMaxObjectKeys + 1));
    EXPECT_EQ(status, 400);  // from the server's parse: the service's answers are 200
    EXPECT_EQ(answer.code, errc::kInvalidJson);
    EXPECT_NE(answer.message.find("more than 1000 keys"), std::string::npos) << answer.message;
    EXPECT_EQ(count(), activitiesBefore);
    // At the cap the same request reaches the service (and is checked there).
    auto [atCap, checked] = send(objectOfKeys(limits::kMaxObjectKeys));
    EXPECT_EQ(atCap, 200);
    EXPECT_NE(checked.code, errc::kInvalidJson) << checked.message;
}

}  // namespace
}  // namespace backendtest

// A stored text is sent as it is only when it is the very text the writer makes of what the
// parser reads from it; anything else is refused, so the tree is made and written instead.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/protocol/JsonWriter.h"
#include "platform/backend/protocol/WrittenJson.h"

namespace backendtest {
namespace {

using backend::Json;

std::string written(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string nested(int depth) { return "{\"a\":" + std::string(size_t(depth), '[') + std::string(size_t(depth), ']') + "}"; }

TEST(WrittenJsonTest, OnlyTheWritersOwnTextIsTaken) {
    struct Case {
        std::string text;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"{}", true},
        {R"({"nickname":"用户1","gender":1,"cardNo":0,"on":true,"off":false,"none":null})", true},
        {R"({"o":{"a":[1,{"b":[]}],"c":{}},"e":""})", true},
        {R"({"s":"q\"b\\c\b\f\n\r\t\u0001\u001f"})", true},
        {"{\"s\":\"\x7f \xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80\"}", true},
        {R"({"n":-5,"m":18446744073709551615,"k":-9223372036854775808})", true},
        {R"({"f":0.1,"g":1.5,"h":100000.0,"i":1e+300,"j":-2.5e-07,"z":-0.0})", true},
        {nested(60), true},
        // Spaces, or escapes the writer does not make.
        {R"({ "a":1})", false},
        {R"({"a": 1})", false},
        {"{\"a\":1}\n", false},
        {R"({"s":"\/"})", false},
        {R"({"s":"\u00e9"})", false},
        {R"({"s":"\u001F"})", false},
        {R"({"s":"\u000a"})", false},
        {R"({"s":"\u0020"})", false},
        {R"({"s":"\ud83d\ude00"})", false},
        {R"({"s":"\x"})", false},
        // Bytes the writer would replace or escape.
        {std::string("{\"s\":\"a\0b\"}", 11), false},
        {"{\"s\":\"\x01\"}", false},
        {"{\"s\":\"\xff\"}", false},
        {"{\"s\":\"\xc0\x80\"}", false},
        {"{\"s\":\"\xed\xa0\x80\"}", false},
        {"{\"s\":\"\xe4\xb8\"}", false},
        {"{\"\xff\":1}", false},
        // Numbers spelt another way than the writer's.
        {R"({"n":-0})", false},
        {R"({"n":1.0e5})", false},
        {R"({"n":1E5})", false},
        {R"({"n":1e300})", false},
        {R"({"n":0.10})", false},
        {R"({"n":1.})", false},
        {R"({"n":01})", false},
        {R"({"n":18446744073709551616})", false},
        {R"({"n":-9223372036854775809})", false},
        {R"({"n":1e400})", false},
        {R"({"n":+1})", false},
        // Repeated keys, at the top or deeper.
        {R"({"a":1,"a":2})", false},
        {R"({"o":{"a":1,"b":2,"a":3}})", false},
        {R"({"x":[{"k":1,"k":1}]})", false},
        {R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k12":12,"k13":13,"k14":14,"k15":15,"k16":16,"k3":3})", false},
        // Too deep, not an object, or not JSON at all.
        {nested(70), false},
        {nested(5000), false},
        {"[1]", false},
        {"\"text\"", false},
        {"5", false},
        {"null", false},
        {"", false},
        {"{", false},
        {R"({"a":)", false},
        {R"({"a":1,})", false},
        {R"({"a":1}{})", false},
        {"\xef\xbb\xbf{}", false},
        {R"({"a":tru})", false},
        {R"({"a":"unterminated})", false},
    };
    backend::WrittenJsonChecker checker;  // one for all: nothing carries over
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        auto got = checker.object(c.text, {});
        EXPECT_EQ(got.has_value(), c.taken);
        if (!got) continue;
        // What is taken is exactly what the writer makes of the parsed value.
        Json parsed = Json::parse(c.text);
        EXPECT_EQ(written(parsed), c.text);
        EXPECT_EQ(got->entries, std::string_view(c.text).substr(1, c.text.size() - 2));
    }
}

TEST(WrittenJsonTest, ReservedKeysAndListsAreSeenAtTheTopOnly) {
    backend::WrittenJsonChecker checker;
    const std::vector<std::string_view> reserved = {"objectId", "createdAt"};
    EXPECT_FALSE(checker.object(R"({"a":1,"objectId":"x"})", reserved));
    EXPECT_FALSE(checker.object(R"({"createdAt":1})", reserved));
    auto deeper = checker.object(R"({"o":{"objectId":"x","l":[1]}})", reserved);
    ASSERT_TRUE(deeper);
    EXPECT_FALSE(deeper->listAtTop);
    auto list = checker.object(R"({"a":{},"followChannels":[2]})", reserved);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->listAtTop);
    auto empty = checker.object(R"({"l":[]})", reserved);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->listAtTop);
}

TEST(WrittenJsonTest, StringsAreWrittenAsTheWriterWritesThem) {
    for (const std::string& text : {std::string(), std::string("plain"), std::string("q\"b\\c/"), std::string("\b\f\n\r\t"),
                                    std::string("nul\0\x01\x1f\x7f", 7), std::string("中文 \xf0\x9f\x98\x80"),
                                    std::string(5000, 'x') + "\n"}) {
        ASSERT_TRUE(backend::isValidUtf8(text));
        std::string out = "<";
        backend::JsonWriter(out).string(text);
        EXPECT_EQ(out, "<" + written(Json(text)));
    }
    for (const char* bad : {"\xff", "a\xc3", "\xc0\x80", "\xed\xb0\x80", "\xf4\x90\x80\x80"}) EXPECT_FALSE(backend::isValidUtf8(bad));
    for (double d : {1449993600.0, 0.1, -0.0, 1e300, 5e-324, 123456.789}) {
        std::string out;
        backend::JsonWriter(out).value(Json(d));
        EXPECT_EQ(out, written(Json(d)));
    }
}

}  // namespace
}  // namespace backendtest

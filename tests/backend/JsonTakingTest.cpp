// A request's text handed over to the parser: its long plain strings (a file's base64) are
// taken out before the library reads the rest and come back at their places, so the tree is
// the one the library makes from the whole text, and a text it refuses stays refused, with
// the limits counted as before.
#include <string>

#include <gtest/gtest.h>

#include "platform/backend/protocol/JsonParser.h"

namespace backendtest {
namespace {

using namespace backend;

// Each text goes through parseJson, parseJsonTaking and, where it should be accepted, Json::parse,
// and the outcomes must agree. base64Run makes the long strings, and the table places them as
// values, keys or the root of well-formed and broken JSON. The last two tests cover the value
// limit and the path through parseRequestTaking, which gives its reason for a refusal in words.
std::string base64Run(size_t n, char salt = 'A') {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s(n, 'A');
    // 7 shares no factor with 64, so the run passes through all 64 characters before it repeats.
    // The salt moves the start: 'A' is 65 and 65 % 64 = 1 gives 'B' first, while 'x' is 120 and
    // starts at index 56 with '4'.
    for (size_t i = 0; i < n; ++i) s[i] = alphabet[(i * 7 + size_t(salt)) % 64];
    return s;
}

const std::string kLong = base64Run(40 * 1024);
// Both length and start differ from kLong, so two strings put back in each other's places would
// fail the comparison.
const std::string kLonger = base64Run(100 * 1024, 'x');

struct TakingCase {
    const char* name;
    std::string text;
    bool parses;
};

void PrintTo(const TakingCase& c, std::ostream* os) { *os << c.name; }

class JsonTakingTest : public ::testing::TestWithParam<TakingCase> {};

TEST_P(JsonTakingTest, SameTreeAsWhole) {
    const auto& c = GetParam();
    auto whole = parseJson(c.text);
    // The parser gets its own copy, since c.text is needed again below.
    auto taken = parseJsonTaking(std::string(c.text));
    EXPECT_EQ(taken.ok(), c.parses) << taken.error;
    EXPECT_EQ(whole.ok(), c.parses) << whole.error;
    if (!c.parses) {
        EXPECT_TRUE(taken.value.is_null());
        // Json::parse throws on malformed text by default, so a refused case must end here.
        return;
    }
    EXPECT_EQ(taken.value, Json::parse(c.text));
    EXPECT_EQ(taken.value.dump(), whole.value.dump()) << "the same keys in the same order";
}

// The six refused cases at the end have their fault before, inside or after the long string.
INSTANTIATE_TEST_SUITE_P(
    Text, JsonTakingTest,
    ::testing::Values(
        TakingCase{"an_upload", R"({"kind":"files.upload","body":{"name":"a.jpg","data":")" + kLonger + R"("},"appId":"x"})",
                   true},
        TakingCase{"several_in_arrays_and_objects",
                   R"({"a":[")" + kLong + R"(","short",")" + kLonger + R"("],"b":{"c":")" + kLong + R"("},"d":1.5})", true},
        TakingCase{"a_long_key_stays", R"({")" + kLong + R"(":")" + kLong + R"("})", true},
        TakingCase{"a_key_before_spaced_colon", "{\"" + kLong + "\" \n\t: 1, \"v\" : \"" + kLong + "\" , \"w\":[]}", true},
        TakingCase{"a_repeated_key_takes_the_last", R"({"d":")" + kLong + R"(","d":")" + kLonger + R"("})", true},
        TakingCase{"with_an_escape", R"({"d":")" + kLong + R"(\n\u4e2d"})", true},
        TakingCase{"with_text_past_ascii", R"({"d":")" + kLong + "中文\"}", true},
        TakingCase{"the_root_itself", "\"" + kLonger + "\"", true},
        TakingCase{"a_short_text", R"({"d":"abc","e":""})", true},
        TakingCase{"empty_strings_around", R"(["",")" + kLong + R"(","",{"":""}])", true},
        TakingCase{"unclosed_object", R"({"d":")" + kLong + R"(")", false},
        TakingCase{"missing_comma", R"({"d":")" + kLong + R"(" "e":1})", false},
        TakingCase{"unterminated_string", R"({"d":")" + kLong, false},
        TakingCase{"a_control_character_after", R"({"d":")" + kLong + "\",\"e\":\"a\x01\"}", false},
        TakingCase{"a_bad_escape_before", R"({"e":"\q","d":")" + kLong + R"("})", false},
        TakingCase{"garbage_after", R"({"d":")" + kLong + R"("} x)", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonTakingLimitsTest, TakenStringsCountAmongTheValues) {
    const std::string text = R"([")" + kLong + R"(",")" + kLong + R"(",")" + kLong + R"("])";
    JsonParseLimits limits;
    // The array counts as a value too: 1 array + 3 strings = 4, so a limit of 3 refuses this text
    // and 4 accepts it.
    limits.maxValues = 3;
    auto taken = parseJsonTaking(std::string(text), limits);
    EXPECT_FALSE(taken.ok());
    EXPECT_NE(taken.error.find("more than 3 values"), std::string::npos) << taken.error;
    limits.maxValues = 4;
    EXPECT_TRUE(parseJsonTaking(std::string(text), limits).ok());
}

TEST(JsonTakingLimitsTest, ARequestTakesItsBodysLongString) {
    const std::string text = R"({"kind":"files.upload","body":{"name":"a.jpg","data":")" + kLonger + R"("}})";
    std::string why;
    auto request = parseRequestTaking(std::string(text), &why);
    ASSERT_TRUE(request) << why;
    EXPECT_EQ(request->kind, "files.upload");
    EXPECT_EQ(request->body["data"], kLonger);
    EXPECT_EQ(request->body["name"], "a.jpg");
    // An array root is well-formed JSON but gives no request, and the reason differs from a parse
    // error.
    EXPECT_FALSE(parseRequestTaking(R"(["not an object",")" + kLong + R"("])", &why));
    EXPECT_EQ(why, "not a JSON object");
}

}  // namespace
}  // namespace backendtest

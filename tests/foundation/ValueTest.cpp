/*
 * Checks the general value type with its ordered dictionary, its JSON reading and writing, and the
 * Base64 codec. Readers of the wrong kind fall back to zero or empty, whereas malformed JSON or
 * Base64 yields no value at all. The parameterised test at the end feeds the same nesting in as a
 * ready tree and as text, since both ways in must stop at the same depth.
 */
#include <string>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Value.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(ValueTest, DictionaryKeepsInsertionOrderAtEverySize) {
    for (int count : {3, 40, 500}) {
        fnd::Dictionary d;
        // Keys go in backwards, so insertion order differs from sorted order. With a count of 3
        // they are k2, k1, k0; replacing k0 leaves it last and erasing k2 leaves k1, k0, so the
        // front is k1 and the size 2.
        for (int i = count - 1; i >= 0; --i) d.set("k" + std::to_string(i), i);
        d.set("k0", "replaced");  // an existing key keeps its place
        d.erase("k" + std::to_string(count - 1));
        ASSERT_EQ(d.size(), static_cast<size_t>(count - 1)) << count;
        EXPECT_EQ(d.keys().front(), "k" + std::to_string(count - 2)) << count;
        EXPECT_EQ(d.keys().back(), "k0") << count;
        EXPECT_EQ(d["k0"].asString(), "replaced") << count;
        EXPECT_TRUE(d["k" + std::to_string(count - 1)].isNull()) << count;
        // Starts at 1 because k0 now holds text, and stops before the erased last key.
        for (int i = 1; i < count - 1; ++i) ASSERT_EQ(d["k" + std::to_string(i)].asInt(), i) << count;
    }
}

TEST(ValueTest, CopiesAreIndependent) {
    fnd::Value a(fnd::Dictionary{{"list", fnd::Array{1, 2}}});
    fnd::Value b = a;
    b.mutableDictionary().set("extra", true);
    EXPECT_FALSE(a.asDictionary().contains("extra"));
    EXPECT_TRUE(b["extra"].asBool());
}

TEST(ValueTest, JsonRoundTripKeepsEveryKind) {
    fnd::Value original(fnd::Dictionary{{"null", nullptr},
                                        {"bool", true},
                                        {"int", int64_t{-42}},
                                        {"double", 2.5},
                                        {"text", "汉字"},
                                        {"date", fnd::Date{1449993600.25}},
                                        {"data", fnd::Data{0, 1, 255}},
                                        {"array", fnd::Array{1, "two"}}});
    auto parsed = fnd::Value::parseJson(original.toJsonString());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, original);
    // Key order is compared on its own, so the check does not depend on whether equality looks at
    // order.
    EXPECT_EQ(parsed->asDictionary().keys(), original.asDictionary().keys());
}

TEST(ValueTest, LenientReadersAndMalformedJson) {
    EXPECT_EQ(fnd::Value().asInt(), 0);
    EXPECT_EQ(fnd::Value("12").asInt(), 12);
    EXPECT_EQ(fnd::Value("x").asDouble(), 0);
    EXPECT_TRUE(fnd::Value(3).asArray().empty());
    EXPECT_FALSE(fnd::Value::parseJson("{\"a\":"));
    EXPECT_FALSE(fnd::base64::decode("ab$c"));
    EXPECT_EQ(fnd::base64::encode(*fnd::base64::decode("aGVsbG8=")), "aGVsbG8=");
}

TEST(ValueTest, Base64OfEveryTailLength) {
    // Lengths of 0 to 6 bytes cover each remainder by three: one byte left over gives "==", two
    // give "=", none gives no padding. The last case has an explicit length of 3 because its zero
    // byte would otherwise end the string.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(fnd::base64::encode(fnd::Data(bytes.begin(), bytes.end())), text) << text;
        EXPECT_EQ(fnd::base64::decode(text), fnd::Data(bytes.begin(), bytes.end())) << text;
    }
}


// Arrays nested `levels` deep, built without recursion.
nlohmann::ordered_json nestedArrays(int levels) {
    // The innermost array is already level one, so the loop wraps levels - 1 times: 3 gives
    // [[[1]]]. Moving the inner tree avoids copying it again at each level.
    nlohmann::ordered_json inner = nlohmann::ordered_json::array({1});
    for (int i = 1; i < levels; ++i) {
        nlohmann::ordered_json outer = nlohmann::ordered_json::array();
        outer.push_back(std::move(inner));
        inner = std::move(outer);
    }
    return inner;
}

struct DepthCase {
    const char* name;
    int levels;
    bool read;  // a value comes back
};

// Outside JSON is read this many levels deep, as the backend takes requests.
constexpr int kMaxJsonDepth = 64;

class ValueDepthTest : public ::testing::TestWithParam<DepthCase> {};

// A refusal looks different on each way in: fromJson gives a null value, parseJson an empty
// optional.
TEST_P(ValueDepthTest, ReadToTheDepthLimit) {
    const auto c = GetParam();
    fnd::Value fromTree = fnd::Value::fromJson(nestedArrays(c.levels));
    EXPECT_EQ(fromTree.isArray(), c.read);
    if (!c.read) {
        EXPECT_TRUE(fromTree.isNull());
    }

    std::string text = std::string(size_t(c.levels), '[') + "1" + std::string(size_t(c.levels), ']');
    auto fromText = fnd::Value::parseJson(text);
    EXPECT_EQ(fromText.has_value(), c.read);
    if (fromText) {
        EXPECT_TRUE(fromText->isArray());
    }
}

// Tests both sides of the limit, 64 and 65, and a depth at which unbounded recursion could exhaust
// the stack. The names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Depths, ValueDepthTest,
                         ::testing::Values(DepthCase{"at_limit", kMaxJsonDepth, true},
                                           DepthCase{"one_past", kMaxJsonDepth + 1, false},
                                           DepthCase{"hundred_thousand", 100000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A stored document is read into exactly the tree the library's parser makes from the same
// text: same values, same number types, same key order; what the fast reader does not take is
// left to the library, so malformed text is refused the library's way.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/backend/protocol/StoredJsonReader.h"

namespace backendtest {
namespace {

using backend::Json;
using backend::readStoredJson;
using backend::readStoredJsonFast;

// The tree with every value's type spelled out, so 1 (unsigned), 1 (signed) and 1.0 differ.
std::string typed(const Json& j) {
    // Builds the string by recursion in the order the entries are walked, so a changed key order
    // changes the result. {"a":1,"b":-2.5} gives {"a":u1,"b":f-2.5,}; the trailing comma does no
    // harm because both sides of a comparison have it.
    switch (j.type()) {
        case Json::value_t::object: {
            std::string out = "{";
            // Keys are dumped with their quotes and escapes, so a key that holds a quote or a
            // colon cannot be mistaken for structure. A key that stands twice in the list is
            // written twice.
            for (auto& [k, v] : j.items()) out += Json(k).dump() + ":" + typed(v) + ",";
            return out + "}";
        }
        case Json::value_t::array: {
            std::string out = "[";
            for (auto& v : j) out += typed(v) + ",";
            return out + "]";
        }
        case Json::value_t::number_unsigned: return "u" + j.dump();
        case Json::value_t::number_integer: return "i" + j.dump();
        case Json::value_t::number_float: return "f" + j.dump();
        // Two refused texts compare equal through this word, and a string value of the same
        // letters still differs because it is dumped in quotes.
        case Json::value_t::discarded: return "<discarded>";
        default: return j.dump();
    }
}

// With exceptions switched off, malformed text comes back as a discarded value instead of a throw,
// so a refusal can be compared like any other result.
std::string library(const std::string& text) { return typed(Json::parse(text, nullptr, false)); }

struct TextCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // A string and not a char pointer, because a text may hold a NUL: NulInside passes its length,
    // 7, or the text would end after "[1,".
    std::string text;
    bool fast;  // the fast reader takes it (otherwise the library decides)
};

class StoredJsonReaderTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StoredJsonReaderTest, ReadsAsTheLibraryDoes) {
    const auto& c = GetParam();
    // Must hold whichever way the text was read; the checks below tell whether the fast reader
    // took it or declined.
    EXPECT_EQ(typed(readStoredJson(c.text)), library(c.text)) << c.text;
    auto fast = readStoredJsonFast(c.text);
    EXPECT_EQ(fast.has_value(), c.fast) << c.text;
    // The optional is empty for a declined text such as "[1,]", so it is opened only when it holds
    // a tree.
    if (fast) {
        EXPECT_EQ(typed(*fast), library(c.text)) << c.text;
    }
}

// Appended after entries already there (a record's own, which a document may repeat): the
// library's object's entries one by one, none for anything else.
TEST_P(StoredJsonReaderTest, AppendsAfterOwnKeys) {
    const auto& c = GetParam();
    auto header = [] {
        Json out = Json::object();
        // Goes to the list beneath the object, where emplace_back adds an entry without looking
        // for its key. That is how one key can stand twice.
        auto& list = out.get_ref<Json::object_t&>();
        list.emplace_back("__type", "Object");
        list.emplace_back("objectId", "own");
        return out;
    };
    Json want = header();
    // Arrays, scalars and refused texts leave just the two header entries. OwnKeysRepeated ends
    // with the header's objectId "own" and, after it, the document's, "again", since the parser
    // keeps the last value of a repeated key.
    if (Json parsed = Json::parse(c.text, nullptr, false); parsed.is_object())
        for (auto& [key, value] : parsed.get_ref<Json::object_t&>()) want.get_ref<Json::object_t&>().emplace_back(key, value);
    Json got = header();
    backend::appendStoredFields(c.text, got);
    EXPECT_EQ(typed(got), typed(want)) << c.text;
}

// Well formed, so the library reads it; it is only nested deeper than the fast reader goes.
const std::string kDeep = std::string(300, '[') + std::string(300, ']');

// More keys than the scan, then than the list first holds, then repeats of early ones.
std::string manyKeys() {
    std::string out = "{";
    for (int i = 0; i < 70; ++i) out += "\"key number " + std::to_string(i) + " with a long name\":" + std::to_string(i) + ",";
    // Repeats keys 0, 7, 14 up to 63, ten in all, so the tree has 71 keys with "last", ten of them
    // holding "again".
    for (int i = 0; i < 70; i += 7) out += "\"key number " + std::to_string(i) + " with a long name\":\"again\",";
    // Both loops leave a comma behind, so one more entry must follow for the text to be well
    // formed.
    return out + "\"last\":true}";
}

// A false in the last column does not mean malformed: the library reads ByteOrderMark and
// DeeperThanRead. Number types turn on range and sign: 18446744073709551615 is unsigned, one more
// makes it a double, and -0 is a signed zero.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredJsonReaderTest,
    ::testing::Values(
        TextCase{"Document", R"({"isDel":0,"likes":["a","b"],"creator":{"__type":"Pointer","objectId":"u1"},"x":null})", true},
        TextCase{"Spaces", " \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } , \"c\" : [ ] } \n", true},
        TextCase{"Chinese", R"({"city":"北京","text":"今天天气不错 #1"})", true},
        TextCase{"FourByteUtf8", "[\"\xF0\x9F\x98\x80\"]", true},
        TextCase{"Escapes", R"(["\"\\\/\b\f\n\r\t","\u00e9\u4e2d","\ud83d\ude00","\u0000"])", true},
        TextCase{"Integers", "[0,-0,1,-1,9223372036854775807,-9223372036854775808,18446744073709551615]", true},
        TextCase{"IntegersPastRange", "[18446744073709551616,-9223372036854775809,123456789012345678901234]", true},
        TextCase{"Doubles", "[1.0,-0.0,0.5,1e3,1E-3,2.5e+10,1.7976931348623157e308,5e-324,1e-999]", true},
        TextCase{"DoubleTooLarge", "[1e999]", false},
        TextCase{"NegativeDoubleTooLarge", "[-1e999]", false},
        TextCase{"RepeatedKeys", R"({"a":1,"b":2,"a":3})", true},
        TextCase{"RepeatedKeysPastScan",
                 R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k12":12,"k13":13,"k14":14,"k15":15,"k16":16,"k17":17,"k3":"again","k17":"again"})",
                 true},
        TextCase{"RepeatedKeysPastGrowth", manyKeys(), true},
        TextCase{"OwnKeysRepeated", R"({"objectId":"doc","__type":"Pointer","a":1,"objectId":"again"})", true},
        TextCase{"Literals", "[true,false,null]", true},
        TextCase{"Scalar", "\"just text\"", true},
        TextCase{"Empty", "", false},
        TextCase{"OnlySpace", "  ", false},
        TextCase{"Trailing", "{} x", false},
        TextCase{"TwoValues", "1 2", false},
        TextCase{"TrailingComma", "[1,]", false},
        TextCase{"MissingColon", R"({"a" 1})", false},
        TextCase{"UnquotedKey", "{a:1}", false},
        TextCase{"LeadingZero", "[01]", false},
        TextCase{"PlusSign", "[+1]", false},
        TextCase{"BareDot", "[1.]", false},
        TextCase{"BareExponent", "[1e]", false},
        TextCase{"Hex", "[0x10]", false},
        TextCase{"NaN", "[NaN]", false},
        TextCase{"SingleQuotes", "['a']", false},
        TextCase{"Unterminated", R"(["abc)", false},
        TextCase{"ControlCharacter", "[\"a\x01\"]", false},
        TextCase{"RawNewline", "[\"a\nb\"]", false},
        TextCase{"BadEscape", R"(["\x"])", false},
        TextCase{"ShortUnicodeEscape", R"(["\u12"])", false},
        TextCase{"LoneHighSurrogate", R"(["\ud83d"])", false},
        TextCase{"LoneLowSurrogate", R"(["\ude00"])", false},
        TextCase{"HighThenNotLow", R"(["\ud83d\u0041"])", false},
        TextCase{"Overlong", "[\"\xC0\xAF\"]", false},
        TextCase{"EncodedSurrogate", "[\"\xED\xA0\x80\"]", false},
        TextCase{"PastUnicode", "[\"\xF4\x90\x80\x80\"]", false},
        TextCase{"TruncatedUtf8", "[\"\xE4\xB8\"]", false},
        TextCase{"StrayContinuation", "[\"\x80\"]", false},
        TextCase{"ByteOrderMark", "\xEF\xBB\xBF{\"a\":1}", false},
        TextCase{"Comment", "[1 /* no */]", false},
        TextCase{"NulInside", std::string("[1,\0 2]", 7), false},
        TextCase{"DeeperThanRead", kDeep, false},
        TextCase{"TruncatedLiteral", "[tru]", false}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// A random tree of the kinds a document holds.
Json randomValue(std::mt19937& random, int depth) {
    // Each string must be valid UTF-8, because dump() throws on anything else.
    static const char* kStrings[] = {"", "a", "北京", "line\nbreak", "quote\"and\\slash", "tab\t", "\x7f",
                                     "😀 emoji", "\x01\x1f control", "long text long text long text long text"};
    // Past depth 3 only the six scalar kinds are drawn, which ends the recursion: at most four
    // containers nest.
    switch (depth > 3 ? random() % 6 : random() % 8) {
        case 0: return nullptr;
        case 1: return random() % 2 == 0;
        // Widened before the product, which stays below 2^32 * 1000 and so fits 64 bits.
        case 2: return Json::number_unsigned_t(random()) * Json::number_unsigned_t(random() % 1000);
        case 3: return -Json::number_integer_t(random() % 1000000);
        case 4: return double(int(random() % 20000) - 10000) / 7.0;
        case 5: return kStrings[random() % std::size(kStrings)];
        case 6: {
            Json list = Json::array();
            for (int i = int(random() % 5); i > 0; --i) list.push_back(randomValue(random, depth + 1));
            return list;
        }
        default: {
            Json object = Json::object();
            // Up to 19 draws from 25 names; a name drawn again overwrites its value, so these
            // texts have no repeated keys.
            for (int i = int(random() % 20); i > 0; --i)
                object["k" + std::to_string(random() % 25)] = randomValue(random, depth + 1);
            return object;
        }
    }
}

TEST(StoredJsonReaderRandomTest, WrittenDocumentsReadBackAsTheLibraryReadsThem) {
    // A fixed seed, so a failing text comes up again on the next run.
    std::mt19937 random(7);
    for (int i = 0; i < 500; ++i) {
        std::string text = randomValue(random, 0).dump();
        auto fast = readStoredJsonFast(text);
        ASSERT_TRUE(fast.has_value()) << text;
        // Compared with the library's reading of the text, not with the tree it was written from:
        // a signed 0 is written as 0 and read back unsigned.
        ASSERT_EQ(typed(*fast), library(text)) << text;
    }
}

}  // namespace
}  // namespace backendtest

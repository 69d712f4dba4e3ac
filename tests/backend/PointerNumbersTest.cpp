// The include walk numbers each distinct pointer once, in the order first met.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/service/records/PointerNumbers.h"

namespace {

using backend::PointerNumbers;
using namespace std::string_literals;

TEST(PointerNumbersTest, EachPointerHasOneNumberInTheOrderFirstMet) {
    // Texts that run together the same way, NULs, empty texts and the same id in two classes.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"_User", "a"}, {"_User", "b"},     {"_Use", "ra"},    {"_User", "a\0b"s}, {"_User", "a\0c"s},
        {"", ""},       {"", "_User"},      {"_User", ""},     {"TQChannel", "a"}, {"_User", "A"}};
    PointerNumbers numbers;
    for (size_t round = 0; round < 2; ++round)
        for (size_t i = 0; i < keys.size(); ++i) {
            auto [n, fresh] = numbers.number(keys[i].first, keys[i].second);
            EXPECT_EQ(n, i) << i;
            EXPECT_EQ(fresh, round == 0) << i;
        }
    ASSERT_EQ(numbers.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(numbers.key(i).className, keys[i].first);
        EXPECT_EQ(numbers.key(i).objectId, keys[i].second);
    }
}

TEST(PointerNumbersTest, KeepsEveryNumberAsItGrows) {
    std::vector<std::string> ids;
    for (int i = 0; i < 20000; ++i) ids.push_back("liker" + std::to_string(i));
    PointerNumbers numbers;
    for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(numbers.number("_User", ids[i]), std::make_pair(i, true));
    for (size_t i = ids.size(); i-- > 0;) ASSERT_EQ(numbers.number("_User", ids[i]), std::make_pair(i, false));
    EXPECT_EQ(numbers.number("_User", "liker20000"), std::make_pair(ids.size(), true));
}

}  // namespace

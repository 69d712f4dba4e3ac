/*
 * Exercises the store behind the post filters, the card catalogue, the device or user name and the
 * word lists. Filter choices are set on one object, the app is restarted, and the shared instance
 * must read them back from the user defaults. Word lists go from a UTF-16 file through decoding
 * and splitting into optional vectors, where an absent value means the file could not be used. The
 * later tests check that decoding and splitting directly on bytes built in memory.
 */
#include "app/service/TQShareParam.h"

#include <gtest/gtest.h>

#include "app/model/TQCodes.h"
#include "app/service/TQDeviceIdentifier.h"
#include "app/service/Utf16Text.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/app/AppTest.h"

namespace {

using TQShareParamTest = apptest::AppTest;

TEST_F(TQShareParamTest, FiltersAreAbsentOnAFreshInstallAndPersistAcrossRuns) {
    {
        // This object is gone before the restart, so the values read afterwards had to come from
        // storage.
        TQShareParam param;
        EXPECT_FALSE(param.selectGender());
        EXPECT_FALSE(param.selectSpecial());
        EXPECT_FALSE(param.selectChannelSpecial());
        // An absent filter reads as index 0: all.
        EXPECT_EQ(tq::filterCodeForSelection(param.selectSpecial()), tq::kFilterAll);
        param.setSelectGender(std::string("1"));
        param.setSelectSpecial(std::string("2"));
        param.setSelectChannelSpecial(std::string("0"));
    }
    // A new run: every shared instance (the user defaults included) is made again from disk.
    restartApp();
    auto param = TQShareParam::shareInstance();
    EXPECT_EQ(param->selectGender(), "1");
    EXPECT_EQ(param->selectSpecial(), "2");
    EXPECT_EQ(param->selectChannelSpecial(), "0");
    // The choice is stored as text under this key; under another key, choices already saved would
    // no longer be found.
    EXPECT_EQ(fnd::UserDefaults::standard()->string("selectSpecial"), "2");
    // "2" for appearance: only shapeshifted posts.
    EXPECT_EQ(tq::filterCodeForSelection(param->selectSpecial()), tq::kSpecialShapeshifted);

    // Setting nothing has to remove the stored value too, or the "1" from the first run would come
    // back after the restart.
    param->setSelectGender(std::nullopt);
    restartApp();
    EXPECT_FALSE(TQShareParam::shareInstance()->selectGender());
}

TEST_F(TQShareParamTest, SegmentIndexMapsToTheQueryCode) {
    // Segment order and query codes differ: "0" gives 2, "1" gives 0 and "2" gives 1.
    // Out-of-range, empty and non-numeric text falls back to 2, the same as no selection.
    struct Case {
        std::optional<std::string> selection;
        int64_t code;
    } cases[] = {
        {std::nullopt, 2}, {"0", 2}, {"1", 0}, {"2", 1}, {"7", 2}, {"", 2}, {"x", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tq::filterCodeForSelection(c.selection), c.code) << c.selection.value_or("(none)");
    EXPECT_EQ(tq::filterCodeForSegment(0), tq::kFilterAll);
    EXPECT_EQ(tq::filterCodeForSegment(1), tq::kGenderMale);
    EXPECT_EQ(tq::filterCodeForSegment(2), tq::kGenderFemale);
}

TEST_F(TQShareParamTest, RandomCardComesFromTheCatalogue) {
    TQShareParam param;
    // With no catalogue set the draw gives null, so a caller has to check the result.
    EXPECT_EQ(param.getCardRandom(), nullptr);

    auto only = std::make_shared<TQConfig_Card>();
    only->setCardNo(3);
    param.setCardConfigArray({only});
    // With one card the sole valid index is 0; repeating the draw would expose an index that
    // sometimes runs past the end.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(param.getCardRandom(), only);

    auto other = std::make_shared<TQConfig_Card>();
    param.setCardConfigArray({only, other});
    bool sawOnly = false, sawOther = false;
    // Stops once both cards have turned up. If draws are even, missing one of them 200 times in a
    // row has a chance of about 2 to the power -199, so a failure means one card is never drawn.
    for (int i = 0; i < 200 && !(sawOnly && sawOther); ++i) {
        auto card = param.getCardRandom();
        sawOnly |= card == only;
        sawOther |= card == other;
    }
    EXPECT_TRUE(sawOnly && sawOther);
}

TEST_F(TQShareParamTest, DeviceIdentifierWithoutUserAndUserNameWithOne) {
    {
        TQShareParam param;
        ASSERT_TRUE(param.deviceUDID());
        EXPECT_EQ(param.deviceUDID(), TQDeviceIdentifier::value());
        EXPECT_EQ(param.deviceUDID()->size(), 36u);
        EXPECT_FALSE(param.locationStr());
    }
    // The identifier outlives the run: it is kept in the keychain.
    auto first = TQDeviceIdentifier::value();
    restartApp();
    EXPECT_EQ(TQDeviceIdentifier::value(), first);

    // After sign-up the same getter gives the user name, so its result is not constant for a
    // device.
    signUp("device-user", nullptr, 1, "上海");
    TQShareParam param;
    EXPECT_EQ(param.deviceUDID(), "device-user");
    EXPECT_EQ(param.locationStr(), "上海");
}

TEST_F(TQShareParamTest, WordListsLoadFromTheBundle) {
    auto param = TQShareParam::shareInstance();
    for (const auto* list : {&param->name1Arr(), &param->name2Arr(), &param->name3Arr()}) {
        // Must stop the test here on an absent list, because the lines below dereference the
        // optional.
        ASSERT_TRUE(list->has_value());
        EXPECT_GE((*list)->size(), 24u);
        for (const auto& word : **list) {
            EXPECT_FALSE(word.empty());
            // A leftover line-break character would mean the list was split at the wrong
            // separator, such as a CR LF file split at LF.
            EXPECT_EQ(word.find_first_of("\r\n"), std::string::npos) << word;
        }
    }
    // A list already set is kept; an unset one is read from its file again.
    auto third = *param->name3Arr();
    // One word cannot be mistaken for the bundled list of at least 24, so finding it afterwards
    // proves it was not reloaded.
    param->setName2Arr(std::vector<std::string>{"蓝色"});
    param->setName3Arr(std::nullopt);
    param->randomNameDataInit();
    EXPECT_EQ(param->name2Arr(), (std::vector<std::string>{"蓝色"}));
    EXPECT_EQ(param->name3Arr(), third);
    EXPECT_FALSE(TQShareParam::loadWordList("no-such-list.txt", "\n"));
}

TEST_F(TQShareParamTest, AListWhoseFileCannotBeReadStaysUnset) {
    // A bundle holding the first two lists only, and a third that is not UTF-16.
    std::string bundle = env.root() + "/bundle";
    // These file calls return an error on failure and nothing on success, hence the inverted
    // assertion.
    ASSERT_FALSE(fnd::paths::ensureDirectory(bundle));
    for (const char* name : {"name1.txt", "name2.txt"}) {
        auto bytes = fnd::paths::readFile(fnd::paths::resource(name));
        ASSERT_TRUE(bytes) << name;
        ASSERT_FALSE(fnd::paths::writeFileAtomically(bundle + "/" + name, *bytes));
    }
    const char* before = std::getenv("APP_RESOURCE_DIR");
    // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
    std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("APP_RESOURCE_DIR", bundle.c_str(), 1);
    TQShareParam missing;
    missing.randomNameDataInit();
    // FF FE marks little-endian text, and the single byte after it is half a code unit, so
    // decoding has to fail.
    ASSERT_FALSE(fnd::paths::writeFileAtomically(bundle + "/name3.txt", std::string("\xFF\xFE\x41")));
    TQShareParam broken;
    broken.randomNameDataInit();
    // The variable belongs to the whole process; left changed, later tests would look for
    // resources in this partial bundle.
    if (saved) ::setenv("APP_RESOURCE_DIR", saved->c_str(), 1);
    else ::unsetenv("APP_RESOURCE_DIR");

    EXPECT_TRUE(missing.name1Arr());
    EXPECT_TRUE(missing.name2Arr());
    EXPECT_FALSE(missing.name3Arr());
    EXPECT_FALSE(broken.name3Arr());
}

// Encodes code units as bytes in the chosen order. The mark goes through the same path, so it
// becomes FE FF for big-endian and FF FE for little-endian.
fnd::Data utf16(const std::u16string& text, bool bigEndian, bool bom) {
    fnd::Data out;
    auto put = [&](char16_t unit) {
        uint8_t hi = uint8_t(unit >> 8), lo = uint8_t(unit & 0xFF);
        if (bigEndian) {
            out.push_back(hi);
            out.push_back(lo);
        } else {
            out.push_back(lo);
            out.push_back(hi);
        }
    };
    if (bom) put(0xFEFF);
    for (char16_t unit : text) put(unit);
    return out;
}

TEST_F(TQShareParamTest, WordListSplittingKeepsEveryPiece) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string separator;
        std::vector<std::string> words;
    } cases[] = {
        {"crlf list", u"安静的\r\n快乐的", "\r\n", {"安静的", "快乐的"}},
        {"lf list", u"蓝色\n白色", "\n", {"蓝色", "白色"}},
        // A list meant for LF that has CR LF line ends keeps the carriage returns.
        {"crlf file split at lf", u"蓝色\r\n白色", "\n", {"蓝色\r", "白色"}},
        // A final line break yields a last, empty word; empty lines stay too.
        {"trailing break", u"猫咪\r\n\r\n兔子\r\n", "\r\n", {"猫咪", "", "兔子", ""}},
        {"surrogate pair", u"\U0001F431\n狐狸", "\n", {"\xF0\x9F\x90\xB1", "狐狸"}},
    };
    // Each text must decode alike in both byte orders. Splitting gives one piece more than there
    // are separators: three CR LF breaks in the trailing-break case make four words, two of them
    // empty.
    for (const auto& c : cases) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? " BE" : " LE"));
            auto text = tq::decodeUtf16(utf16(c.text, bigEndian, true));
            ASSERT_TRUE(text);
            EXPECT_EQ(tq::splitText(*text, c.separator), c.words);
        }
    }
    // Without a byte-order mark the text reads big-endian; broken input reads nothing.
    EXPECT_EQ(tq::decodeUtf16(utf16(u"风筝", true, false)), "风筝");
    EXPECT_FALSE(tq::decodeUtf16(fnd::Data{0xFF, 0xFE, 0x41}));
    // 0xD83D is the first half of a surrogate pair; without its second half it is no character.
    EXPECT_FALSE(tq::decodeUtf16(utf16(std::u16string(1, char16_t(0xD83D)), true, true)));
}

}  // namespace

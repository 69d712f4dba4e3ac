/*
 * Checks that value trees and objects come back from a keyed archive unchanged, and that input
 * which is damaged, forged or too deep yields nothing instead of a crash. Card is the sample
 * object: encode() writes its fields under keys and decode() reads them by the same keys. The
 * archive stores the class name, and the reader creates the object through the factory that
 * SetUp() registers under it. An archive starts with four letters and a version byte; most damage
 * is done behind these five bytes, to get past the header check and into the reader itself.
 */
#include <limits>
#include <random>

#include "platform/foundation/Archivable.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "tests/support/TestEnvironment.h"

namespace {

class Card : public fnd::Object, public fnd::Archivable {
public:
    // Has to match the name given to registerClass(), or an archived card could not be created
    // again.
    std::string className() const override { return "TestCard"; }
    void encode(fnd::KeyedArchiver& a) const override {
        a.encodeString("name", name);
        a.encodeInt64("number", number);
        a.encodeDouble("score", score);
        a.encodeBool("hidden", hidden);
        a.encodeData("avatar", avatar);
        a.encodeValue("tags", tags);
        // Without a friend the key is left out, and decode() then ends up with a null pointer.
        if (friendCard) a.encodeObject("friend", friendCard);
    }
    bool decode(const fnd::KeyedUnarchiver& u) override {
        // The name is the one required key. Returning false reports the object as unreadable,
        // while other missing keys read as zero or empty.
        if (!u.containsValue("name")) return false;
        name = u.decodeString("name");
        number = u.decodeInt64("number");
        score = u.decodeDouble("score");
        hidden = u.decodeBool("hidden");
        avatar = u.decodeData("avatar");
        tags = u.decodeValue("tags");
        friendCard = u.decodeObject<Card>("friend");
        return true;
    }
    bool isEqualTo(const fnd::Object& other) const override {
        auto* o = dynamic_cast<const Card*>(&other);
        // Checking that both or neither have a friend comes first, so the recursion below can
        // follow both pointers.
        if (!o || name != o->name || number != o->number || score != o->score || hidden != o->hidden ||
            avatar != o->avatar || tags != o->tags || bool(friendCard) != bool(o->friendCard))
            return false;
        return !friendCard || friendCard->isEqualTo(*o->friendCard);
    }

    std::string name;
    int64_t number = 0;
    double score = 0;
    bool hidden = false;
    fnd::Data avatar;
    fnd::Value tags;
    std::shared_ptr<Card> friendCard;
};

// An object without the Archivable interface, which the writer has to refuse.
struct NotArchivable : fnd::Object {};

class KeyedArchiveTest : public testenv::Test {
protected:
    void SetUp() override {
        fnd::KeyedArchive::registerClass("TestCard", [] { return std::make_shared<Card>(); });
    }

    // Picks values that are easily spoilt: text beyond ASCII, a number past 32 bits, a fraction
    // that binary cannot hold exactly, the bytes 0 and 255, and a null inside nested containers.
    // The inner card has no friend, which ends the nesting.
    static std::shared_ptr<Card> sampleCard() {
        auto inner = std::make_shared<Card>();
        inner->name = "inner";
        auto card = std::make_shared<Card>();
        card->name = "无名氏";
        card->number = -(int64_t{1} << 50);
        card->score = 0.1;
        card->hidden = true;
        card->avatar = {0, 255, 7};
        card->tags = fnd::Array{"a", fnd::Dictionary{{"z", 1}, {"y", fnd::Value()}}};
        card->friendCard = inner;
        return card;
    }

    static fnd::Value sampleTree() {
        // The integer is -(2^53 + 1), which a double cannot hold; on a detour through double it
        // would come back as -9007199254740992. The string gets an explicit length of 3 to keep
        // its zero byte.
        return fnd::Dictionary{{"int", int64_t{-9007199254740993}},
                               {"double", -2.5e-300},
                               {"bool", false},
                               {"string", std::string("a\0b", 3)},
                               {"date", fnd::Date{1449993600.125}},
                               {"data", fnd::Data{}},
                               {"array", fnd::Array{1, fnd::Array{}, fnd::Dictionary{}}},
                               {"null", fnd::Value()},
                               {"card", sampleCard()}};
    }
};

TEST_F(KeyedArchiveTest, ValueTreeWithObjectsRoundTrips) {
    fnd::Value tree = sampleTree();
    auto bytes = fnd::KeyedArchive::archive(tree);
    ASSERT_TRUE(bytes);
    auto back = fnd::KeyedArchive::unarchive(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, tree);
    // The order of the keys is compared on its own, as it has to survive as well.
    EXPECT_EQ(back->asDictionary().keys(), tree.asDictionary().keys());
    // Equal values are not enough: an integer must come back as an integer and a date as a date.
    EXPECT_TRUE((*back)["int"].isInt());
    EXPECT_TRUE((*back)["date"].isDate());
    auto card = (*back)["card"].as<Card>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->friendCard->name, "inner");
}

TEST_F(KeyedArchiveTest, RootArchiverAndUnarchiver) {
    fnd::KeyedArchiver archiver;
    archiver.encodeInt64("count", 3);
    archiver.encodeString("who", "me");
    archiver.encodeObject("card", sampleCard());
    auto bytes = archiver.archivedData();
    ASSERT_TRUE(bytes);
    auto u = fnd::KeyedUnarchiver::fromData(*bytes);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->decodeInt64("count"), 3);
    EXPECT_EQ(u->decodeString("who"), "me");
    EXPECT_EQ(u->decodeString("count"), "");  // wrong kind reads empty
    EXPECT_EQ(u->decodeInt64("absent"), 0);
    EXPECT_TRUE(u->decodeObject<Card>("card")->isEqualTo(*sampleCard()));
    // This archive has a plain number at its root, so there are no keys for a keyed reader to look
    // up.
    EXPECT_FALSE(fnd::KeyedUnarchiver::fromData(*fnd::KeyedArchive::archive(fnd::Value(1))));
}

TEST_F(KeyedArchiveTest, WhatCannotBeWrittenOrReadYieldsNothing) {
    EXPECT_FALSE(fnd::KeyedArchive::archive(fnd::Value(std::make_shared<NotArchivable>())));
    fnd::Value deep;
    // Each round wraps the value in one more array, 100 levels in the end, which is deeper than
    // the writer goes.
    for (int i = 0; i < 100; ++i) deep = fnd::Array{deep};
    EXPECT_FALSE(fnd::KeyedArchive::archive(deep));

    auto unknown = std::make_shared<Card>();
    unknown->name = "x";
    auto bytes = fnd::KeyedArchive::archive(fnd::Value(unknown));
    ASSERT_TRUE(bytes);
    fnd::Data renamed = *bytes;  // "TestCard" -> "TestCarx": a class nobody registered
    auto at = std::search(renamed.begin(), renamed.end(), std::begin("TestCard"), std::end("TestCard") - 1);
    ASSERT_NE(at, renamed.end());
    // Index 7 is the last letter of the name. The length stays the same, so the unknown class is
    // the only thing wrong.
    at[7] = 'x';
    EXPECT_FALSE(fnd::KeyedArchive::unarchive(renamed));

    fnd::Data wrongVersion = *bytes;
    // Byte 4 is the version, right after the four letters.
    wrongVersion[4] = 99;
    EXPECT_FALSE(fnd::KeyedArchive::unarchive(wrongVersion));
    fnd::Data trailing = *bytes;
    // A complete archive with one byte too many is refused, so the reader has to use up its input
    // exactly.
    trailing.push_back(0);
    EXPECT_FALSE(fnd::KeyedArchive::unarchive(trailing));
}

TEST_F(KeyedArchiveTest, TruncationsAndGarbageNeverCrash) {
    auto bytes = fnd::KeyedArchive::archive(sampleTree());
    ASSERT_TRUE(bytes);
    // The loop stops short of the full size, as every shorter prefix has to be refused.
    for (size_t n = 0; n < bytes->size(); ++n) {
        fnd::Data cut(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(fnd::KeyedArchive::unarchive(cut)) << "prefix of " << n;
    }
    // A fixed seed makes each run try the same inputs, so a crash can be repeated.
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        fnd::Data mutated = *bytes;
        int flips = 1 + static_cast<int>(rng() % 4);
        // Positions start at 5, which leaves the header intact; with it damaged, the reader could
        // stop before reaching the changed bytes.
        for (int i = 0; i < flips; ++i) mutated[5 + rng() % (mutated.size() - 5)] = static_cast<uint8_t>(rng());
        (void)fnd::KeyedArchive::unarchive(mutated);  // any answer, but no crash
        fnd::Data garbage(rng() % 64);
        for (auto& b : garbage) b = static_cast<uint8_t>(rng());
        // Garbage with room for it gets a valid header, so that its random rest is read too;
        // shorter input stays as it is.
        if (garbage.size() >= 5) std::copy(bytes->begin(), bytes->begin() + 5, garbage.begin());
        (void)fnd::KeyedArchive::unarchive(garbage);
    }
}

TEST_F(KeyedArchiveTest, HugeDeclaredLengthsAreRefusedWithoutAllocating) {
    const fnd::Data header = {'F', 'K', 'A', 'R', fnd::KeyedArchive::kVersion};
    // Each body declares a length with no contents behind it. A reader has to compare the length
    // with the bytes left before it reserves memory.
    std::vector<fnd::Data> cases = {
        {5, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},        // string of 2^63 bytes
        {8, 0xff, 0xff, 0xff, 0xff, 0x0f},                                // array of 4G items
        {9, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // endless length
        {7, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01},  // 2^64-1
    };
    for (const auto& body : cases) {
        fnd::Data input(header.size() + body.size());
        std::copy(header.begin(), header.end(), input.begin());
        std::copy(body.begin(), body.end(), input.begin() + static_cast<std::ptrdiff_t>(header.size()));
        EXPECT_FALSE(fnd::KeyedArchive::unarchive(input));
    }
    // Arrays nested deeper than the reader follows. Made at its full size (growing it with
    // resize makes g++ 12 at -O3 report a false -Warray-bounds).
    fnd::Data chain(header.size() + 401, 0);
    std::copy(header.begin(), header.end(), chain.begin());
    for (size_t i = 0; i < 200; ++i) {
        chain[header.size() + 2 * i] = 8;
        chain[header.size() + 2 * i + 1] = 1;
    }
    EXPECT_FALSE(fnd::KeyedArchive::unarchive(chain));
}

}  // namespace

namespace {

// An archived card whose integer field holds a double (a forged or damaged archive).
fnd::Data cardWithNumber(double number) {
    // Written by a kind that shares the card's name: the writer only knows what it encodes.
    class Forged : public fnd::Object, public fnd::Archivable {
    public:
        explicit Forged(double n) : n_(n) {}
        // The shared name makes the reader create a real Card from these bytes.
        std::string className() const override { return "TestCard"; }
        void encode(fnd::KeyedArchiver& a) const override {
            a.encodeString("name", "x");
            // Card reads this key with decodeInt64(), so the stored double has to be converted,
            // and that can fail.
            a.encodeDouble("number", n_);
        }
        // Not used for reading, since the registered factory makes a Card; the interface just
        // requires it.
        bool decode(const fnd::KeyedUnarchiver&) override { return false; }

    private:
        double n_;
    };
    return *fnd::KeyedArchive::archive(fnd::Value(std::make_shared<Forged>(number)));
}

TEST_F(KeyedArchiveTest, ANumberNoIntegerHoldsIsADecodingError) {
    struct Case {
        const char* name;
        double number;
        bool decodes;
    };
    // Whole numbers of 64 bits run from -2^63 to 2^63 - 1. So -2^63 still fits, 2^63 is one too
    // many, and 42.75 only loses its fraction.
    const Case cases[] = {
        {"1e300", 1e300, false},
        {"-1e300", -1e300, false},
        {"2^63", 9223372036854775808.0, false},
        {"infinity", std::numeric_limits<double>::infinity(), false},
        {"nan", std::numeric_limits<double>::quiet_NaN(), false},
        {"-2^63", -9223372036854775808.0, true},
        {"42.75", 42.75, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = fnd::KeyedArchive::unarchive(cardWithNumber(c.number));
        // Card::decode() returns true even for a bad number, so the refusal has to come from the
        // reader, which must notice the failed conversion itself.
        EXPECT_EQ(bool(value), c.decodes);
        EXPECT_EQ(fnd::Value(c.number).checkedInt().has_value(), c.decodes);
        if (!c.decodes) {
            // asInt() answers 0 where checkedInt() answers nothing; a caller who must tell the two
            // apart needs checkedInt().
            EXPECT_EQ(fnd::Value(c.number).asInt(), 0);
        }
    }
    EXPECT_EQ(fnd::Value(42.75).asInt(), 42);
}

}  // namespace

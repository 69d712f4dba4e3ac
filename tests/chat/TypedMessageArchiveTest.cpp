// The device-local archive of a typed message, read field by field: what archive() writes
// comes back whole; a field missing or of another kind, a key twice, an unknown version,
// kind or status make the archive unreadable; fields this version does not know are passed over.
// The field reader walks the bytes itself, so damaged archives are also read through the whole
// archive reader, and the two must agree on every one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <set>

#include "platform/backend/messaging/LocationMessage.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/foundation/KeyedArchive.h"
#include "tests/support/TestEnvironment.h"

namespace {

using backend::TypedMessage;

std::shared_ptr<TypedMessage> sample() {
    auto m = backend::LocationMessage::messageWithLatitude(31.2, 121.5);
    m->setText("在这里 here");
    m->setAttributes(fnd::Dictionary{{"nick", fnd::Value("小明")}, {"n", fnd::Value(3)}});
    m->setFile(fnd::Dictionary{{"url", fnd::Value("https://files.example/a")}});
    m->setMessageId("m1");
    m->setConversationId("c1");
    m->setClientId("alice");
    m->setSendTimestamp(1449993600123);
    m->setDeliveredTimestamp(1449993600456);
    m->setStatus(backend::MessageStatus::Delivered);
    m->setLocalFilePath("/tmp/a.jpg");
    m->setContent(m->encodeContent());
    return m;
}

fnd::Dictionary sampleFields() { return fnd::KeyedArchive::unarchive(sample()->archive())->asDictionary(); }

fnd::Data archived(const fnd::Dictionary& fields) { return *fnd::KeyedArchive::archive(fnd::Value(fields)); }

// An archive with one more string field written after the others, whatever its key.
fnd::Data withFieldAppended(fnd::Data bytes, const std::string& key, const std::string& text) {
    // "FKAR", version, the dictionary tag, then its one-byte count of fields.
    EXPECT_LT(bytes[6], 0x7f);
    ++bytes[6];
    bytes.push_back(uint8_t(key.size()));
    bytes.insert(bytes.end(), key.begin(), key.end());
    bytes.push_back(5);  // a string
    bytes.push_back(uint8_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

struct ArchiveCase {
    std::string name;
    std::function<fnd::Data()> bytes;
    bool readable;
};

fnd::Data changed(const std::function<void(fnd::Dictionary&)>& change) {
    auto fields = sampleFields();
    change(fields);
    return archived(fields);
}

std::vector<ArchiveCase> archiveCases() {
    std::vector<ArchiveCase> cases = {
        {"as_written", [] { return sample()->archive(); }, true},
        {"unknown_field", [] { return changed([](auto& f) { f.set("later", fnd::Value(7)); }); }, true},
        {"unknown_field_appended", [] { return withFieldAppended(sample()->archive(), "x", "1"); }, true},
        {"unknown_field_twice",
         [] { return withFieldAppended(withFieldAppended(sample()->archive(), "x", "1"), "x", "2"); }, false},
        {"known_field_twice", [] { return withFieldAppended(sample()->archive(), "text", "again"); }, false},
        {"version_2", [] { return changed([](auto& f) { f.set("v", fnd::Value(2)); }); }, false},
        {"unknown_kind", [] { return changed([](auto& f) { f.set("type", fnd::Value(-9)); }); }, false},
        {"status_5", [] { return changed([](auto& f) { f.set("status", fnd::Value(5)); }); }, false},
        {"status_negative", [] { return changed([](auto& f) { f.set("status", fnd::Value(-1)); }); }, false},
        {"latitude_alone", [] { return changed([](auto& f) { f.erase("lon"); }); }, false},
        {"longitude_of_another_kind", [] { return changed([](auto& f) { f.set("lon", fnd::Value(121)); }); }, false},
        {"root_an_array", [] { return *fnd::KeyedArchive::archive(fnd::Value(fnd::Array{fnd::Value(1)})); }, false},
    };
    const char* required[] = {"v", "type", "id", "conv", "from", "content", "sent", "delivered", "status", "text",
                              "attrs", "file", "path"};
    for (const char* key : required) {
        cases.push_back({std::string("without_") + key, [key] { return changed([key](auto& f) { f.erase(key); }); }, false});
        // Numbers as text, texts and dictionaries as numbers.
        cases.push_back({std::string("other_kind_") + key, [key] {
                             return changed([key](auto& f) {
                                 const auto& v = *f.find(key);
                                 f.set(key, v.isInt() ? fnd::Value(v.asString()) : fnd::Value(1));
                             });
                         },
                         false});
    }
    return cases;
}

class TypedMessageArchiveTest : public testing::TestWithParam<ArchiveCase> {};

TEST_P(TypedMessageArchiveTest, Reads) {
    auto message = TypedMessage::unarchive(GetParam().bytes());
    ASSERT_EQ(message != nullptr, GetParam().readable);
    if (!message) return;
    // Every field came back: the message archives to the bytes it was read from (the
    // unknown field aside).
    EXPECT_EQ(message->archive(), sample()->archive());
    EXPECT_EQ(message->mediaType(), backend::MediaType::Location);
    EXPECT_EQ(message->latitude(), 31.2);
    EXPECT_EQ(message->attributes()["nick"].asString(), "小明");
}

INSTANTIATE_TEST_SUITE_P(Archives, TypedMessageArchiveTest, testing::ValuesIn(archiveCases()),
                         [](const testing::TestParamInfo<ArchiveCase>& info) { return info.param.name; });

TEST(TypedMessageArchiveLocation, OtherKindCoordinatesMeanNoLocation) {
    auto fields = sampleFields();
    fields.set("lat", fnd::Value("31.2"));
    fields.set("lon", fnd::Value("121.5"));
    auto message = TypedMessage::unarchive(archived(fields));
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->hasLocation());
    fields.erase("lat");
    fields.erase("lon");
    message = TypedMessage::unarchive(archived(fields));
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->hasLocation());
}

// What the archive says, read the long way: the whole archive as a tree of values, then the
// fields looked up by key and checked.
// Dictionaries and coordinates compared by their bytes, so a NaN that damage made compares equal.
struct Expected {
    int64_t type, sent, delivered, status;
    std::string id, conv, from, content, text, path;
    fnd::Data attrs, file;
    std::optional<std::pair<uint64_t, uint64_t>> location;
    bool operator==(const Expected&) const = default;
};

fnd::Data bytesOf(const fnd::Dictionary& d) { return *fnd::KeyedArchive::archive(fnd::Value(d)); }

std::pair<uint64_t, uint64_t> bitsOf(double latitude, double longitude) {
    std::pair<uint64_t, uint64_t> bits;
    std::memcpy(&bits.first, &latitude, sizeof latitude);
    std::memcpy(&bits.second, &longitude, sizeof longitude);
    return bits;
}

std::optional<Expected> readTheLongWay(const fnd::Data& bytes) {
    auto root = fnd::KeyedArchive::unarchive(bytes);
    if (!root || !root->isDictionary()) return std::nullopt;
    const auto& f = root->asDictionary();
    using Kind = fnd::Value::Kind;
    auto is = [&](const char* key, Kind kind) { return f.find(key) && f.find(key)->kind() == kind; };
    for (const char* key : {"v", "type", "sent", "delivered", "status"})
        if (!is(key, Kind::Int)) return std::nullopt;
    for (const char* key : {"id", "conv", "from", "content", "text", "path"})
        if (!is(key, Kind::String)) return std::nullopt;
    if (!is("attrs", Kind::Dictionary) || !is("file", Kind::Dictionary)) return std::nullopt;
    Expected e{f["type"].asInt(), f["sent"].asInt(), f["delivered"].asInt(), f["status"].asInt(),
               f["id"].asString(), f["conv"].asString(), f["from"].asString(), f["content"].asString(),
               f["text"].asString(), f["path"].asString(), bytesOf(f["attrs"].asDictionary()), bytesOf(f["file"].asDictionary()),
               std::nullopt};
    if (f["v"].asInt() != 1 || e.type < -6 || e.type > -1 || e.status < 0 || e.status > 4) return std::nullopt;
    if (is("lat", Kind::Double) != is("lon", Kind::Double)) return std::nullopt;
    if (is("lat", Kind::Double)) e.location = bitsOf(f["lat"].asDouble(), f["lon"].asDouble());
    return e;
}

std::optional<Expected> readByFields(const fnd::Data& bytes) {
    auto m = TypedMessage::unarchive(bytes);
    if (!m) return std::nullopt;
    Expected e{static_cast<int64_t>(m->mediaType()), m->sendTimestamp(), m->deliveredTimestamp(),
               static_cast<int64_t>(m->status()), m->messageId(), m->conversationId(), m->clientId(), m->content(),
               m->text(), m->localFilePath(), bytesOf(m->attributes()), bytesOf(m->file()), std::nullopt};
    if (m->hasLocation()) e.location = bitsOf(m->latitude(), m->longitude());
    return e;
}

// Damaged forms of an archive: cut at every length, and every byte set to values that change
// lengths, counts, tags and kinds.
std::vector<fnd::Data> damaged(const fnd::Data& bytes) {
    std::vector<fnd::Data> out;
    for (size_t n = 0; n < bytes.size(); ++n) out.emplace_back(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::set<uint8_t> values = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x09, 0x0a, 0x0b, 0x7f, 0x80, 0xff,
                                    uint8_t(bytes[i] + 1), uint8_t(bytes[i] - 1), uint8_t(bytes[i] ^ 0x80)};
        values.erase(bytes[i]);
        for (uint8_t v : values) {
            out.push_back(bytes);
            out.back()[i] = v;
        }
    }
    return out;
}

TEST(TypedMessageArchiveDamage, FieldReaderAgreesWithTheWholeArchiveReader) {
    auto reordered = [] {
        auto fields = sampleFields();
        fnd::Dictionary backwards;
        auto keys = fields.keys();
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) backwards.set(*it, fields[*it]);
        backwards.set("later", fnd::Value(fnd::Array{fnd::Value("x"), fnd::Value(fnd::Dictionary{{"k", 1}})}));
        return archived(backwards);
    };
    auto plainText = [] {
        auto m = backend::TextMessage::messageWithText("你好");
        m->setMessageId("m2");
        return m->archive();
    };
    size_t readable = 0, total = 0;
    for (const auto& original : {sample()->archive(), reordered(), plainText()}) {
        ASSERT_TRUE(readByFields(original));
        for (const auto& bytes : damaged(original)) {
            auto expected = readTheLongWay(bytes);
            auto got = readByFields(bytes);
            ++total;
            readable += got.has_value();
            ASSERT_EQ(got.has_value(), expected.has_value()) << "damaged archive " << total;
            if (got) {
                ASSERT_TRUE(*got == *expected) << "damaged archive " << total;
            }
        }
    }
    // Damage that only changes a value (a digit, a letter) leaves the archive readable.
    EXPECT_GT(readable, total / 10);
}

}  // namespace

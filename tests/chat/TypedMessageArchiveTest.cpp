// The device-local archive of a typed message, read field by field: what archive() writes
// comes back whole; a field missing or of another kind, a key twice, an unknown version,
// kind or status make the archive unreadable; fields this version does not know are passed over.
#include <gtest/gtest.h>

#include <functional>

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

}  // namespace

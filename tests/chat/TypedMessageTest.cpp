/*
 * Checks how message content strings become typed message objects and back, how archived bytes are
 * read, and how metadata is worked out from a media file's bytes. The message tests decode
 * hand-written JSON, whose negative _qztype picks the class, and compare the encoded form
 * character by character. The metadata tests need no sample files: small builders assemble PNG,
 * JPEG, WAV and AAC bytes in memory with known dimensions or lengths. The readers are checked
 * directly and again through forFile, which also takes the format from the path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "platform/backend/messaging/AttachmentMetadata.h"
#include "platform/backend/messaging/AudioMessage.h"
#include "platform/backend/messaging/ImageMessage.h"
#include "platform/backend/messaging/LocationMessage.h"
#include "platform/backend/messaging/TextMessage.h"

namespace {

using backend::MediaType;
using backend::TypedMessage;

TEST(TypedMessageContent, OnlyObjectsWithAKnownKindAreTyped) {
    // Covers text that is not JSON, JSON that is not an object, a missing kind, kinds outside -1
    // to -6, kinds that are not integers and an unclosed object. The last number is 2^64 - 1,
    // which would turn into -1, the text kind, if squeezed into a signed 64-bit integer.
    const char* plain[] = {
        "",
        "hello",
        "[1,2]",
        "{}",
        "{\"_qztext\":\"no kind\"}",
        "{\"_qztype\":-7}",
        "{\"_qztype\":0}",
        "{\"_qztype\":1}",
        "{\"_qztype\":\"-1\"}",
        "{\"_qztype\":-1.5}",
        "{\"_qztype\":true}",
        "{\"_qztype\":null}",
        "{\"_qztype\":-1",
        "{\"_qztype\":18446744073709551615}",
    };
    for (const char* content : plain) {
        EXPECT_FALSE(TypedMessage::fromContent(content)) << content;
        // Unlike fromContent, this still yields a message for such input: a plain one that keeps
        // the string unchanged.
        auto message = TypedMessage::messageFromContent(content);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->content(), content);
        EXPECT_FALSE(std::dynamic_pointer_cast<TypedMessage>(message)) << content;
    }
    // Well-formed JSON with a valid kind, so the 200 nested arrays alone cause the refusal.
    std::string deep = "{\"_qztype\":-1,\"_qzattrs\":" + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_FALSE(TypedMessage::fromContent(deep));
}

TEST(TypedMessageContent, KindsDecodeToTheirClasses) {
    // Video and file messages come back as the base class, so mediaType is what tells those two
    // apart. A kind without further members is enough to decode.
    struct Case {
        const char* content;
        MediaType type;
        const char* className;
    } cases[] = {
        {"{\"_qztype\":-1,\"_qztext\":\"hi\"}", MediaType::Text, "TextMessage"},
        {"{\"_qztype\":-2}", MediaType::Image, "ImageMessage"},
        {"{\"_qztype\":-3}", MediaType::Audio, "AudioMessage"},
        {"{\"_qztype\":-4}", MediaType::Video, "TypedMessage"},
        {"{\"_qztype\":-5}", MediaType::Location, "LocationMessage"},
        {"{\"_qztype\":-6}", MediaType::File, "TypedMessage"},
    };
    for (const auto& c : cases) {
        auto m = TypedMessage::fromContent(c.content);
        ASSERT_TRUE(m) << c.content;
        EXPECT_EQ(m->mediaType(), c.type);
        EXPECT_EQ(m->className(), c.className);
        EXPECT_EQ(m->content(), c.content);
    }
}

TEST(TypedMessageContent, FieldsRoundTripAndAbsentMembersAreLeftOut) {
    auto text = backend::TextMessage::messageWithText("你好 :smile:", {{"choosedResult", true}});
    EXPECT_EQ(text->encodeContent(), "{\"_qztype\":-1,\"_qztext\":\"你好 :smile:\",\"_qzattrs\":{\"choosedResult\":true}}");
    // Both coordinates are exact in binary, so the expected string holds no rounding digits. With
    // no text or attributes set, those members are missing rather than empty.
    auto location = backend::LocationMessage::messageWithLatitude(31.5, -121.25);
    EXPECT_EQ(location->encodeContent(), "{\"_qztype\":-5,\"_qzloc\":{\"latitude\":31.5,\"longitude\":-121.25}}");

    auto audio = TypedMessage::fromContent(
        "{\"_qztype\":-3,\"_qzfile\":{\"url\":\"http://h/f\",\"objId\":\"o1\",\"metaData\":{\"duration\":2.5,"
        "\"size\":100,\"format\":\"mp3\"}},\"_qzattrs\":\"not an object\",\"_qzloc\":{\"latitude\":\"x\"}}");
    ASSERT_TRUE(audio);
    auto a = std::dynamic_pointer_cast<backend::AudioMessage>(audio);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->fileUrl(), "http://h/f");
    EXPECT_EQ(a->fileObjectId(), "o1");
    EXPECT_DOUBLE_EQ(a->duration(), 2.5);
    EXPECT_EQ(a->size(), 100);
    EXPECT_EQ(a->format(), "mp3");
    EXPECT_TRUE(a->attributes().empty());  // members of the wrong type are ignored
    EXPECT_FALSE(a->hasLocation());
    // Compares the whole file dictionary, so metaData has to survive encoding and decoding too.
    auto again = TypedMessage::fromContent(a->encodeContent());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->file(), a->file());
}

TEST(TypedMessageArchive, GarbageGivesNothing) {
    EXPECT_FALSE(TypedMessage::unarchive({}));
    EXPECT_FALSE(TypedMessage::unarchive({'F', 'K', 'A', 'R', 1}));
    EXPECT_FALSE(TypedMessage::unarchive({'{', '}'}));
    auto bytes = backend::TextMessage::messageWithText("x")->archive();
    EXPECT_TRUE(TypedMessage::unarchive(bytes));
    // Tries each proper prefix, from no bytes to one short of the full archive. Reading must
    // notice the truncation wherever it falls.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(TypedMessage::unarchive(fnd::Data(bytes.begin(), bytes.begin() + cut))) << cut;
    }
}

// The PNG signature, then an IHDR chunk that stops after width and height, both big-endian: 640
// becomes 00 00 02 80. The size must be readable without the rest of the chunk.
fnd::Data pngHeader(uint32_t w, uint32_t h) {
    fnd::Data d = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {w, h}) {
        for (int s = 24; s >= 0; s -= 8) d.push_back(uint8_t(v >> s));
    }
    return d;
}

// An APP0 segment of length 4 (the length bytes count themselves) sits before the SOF0 frame
// header, so a reader has to step over it. SOF0 stores height before width. The total is 21 bytes,
// the "size" expected from forFile below.
fnd::Data jpegHeader(uint16_t w, uint16_t h) {
    return {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xC0, 0, 11, 8, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8),
            uint8_t(w), 3, 0, 0, 0};
}

// A 44-byte mono 16-bit PCM header followed by silence. The sample rate is fixed at 8000 (0x1F40,
// little-endian) and the RIFF size stays 0, so the duration has to come from the byte rate and the
// data size: 24000 / 16000 = 1.5 s.
fnd::Data wav(uint32_t byteRate, uint32_t dataBytes) {
    fnd::Data d = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                   0x40, 0x1F, 0, 0};
    for (int s = 0; s < 32; s += 8) d.push_back(uint8_t(byteRate >> s));
    for (uint8_t b : std::initializer_list<uint8_t>{2, 0, 16, 0, 'd', 'a', 't', 'a'}) d.push_back(b);
    for (int s = 0; s < 32; s += 8) d.push_back(uint8_t(dataBytes >> s));
    d.resize(d.size() + dataBytes, 0);
    return d;
}

TEST(AttachmentMetadataTest, ImageSizesAndAudioDurations) {
    EXPECT_EQ(backend::AttachmentMetadata::imageSize(pngHeader(640, 480)), std::make_pair(640u, 480u));
    EXPECT_EQ(backend::AttachmentMetadata::imageSize(jpegHeader(320, 568)), std::make_pair(320u, 568u));
    EXPECT_FALSE(backend::AttachmentMetadata::imageSize({0xFF, 0xD8, 0xFF}));
    EXPECT_FALSE(backend::AttachmentMetadata::imageSize({'x'}));
    EXPECT_DOUBLE_EQ(backend::AttachmentMetadata::audioDuration(wav(16000, 24000)), 1.5);
    EXPECT_DOUBLE_EQ(backend::AttachmentMetadata::audioDuration({1, 2, 3}), 0);

    auto meta = backend::AttachmentMetadata::forFile(MediaType::Image, "/x/pic.jpg", jpegHeader(10, 20));
    EXPECT_EQ(meta, (fnd::Dictionary{{"width", 10}, {"height", 20}, {"size", 21}, {"format", "jpg"}}));
    // The dot belongs to the directory, so it must not be taken for an extension. The duration is
    // 4000 / 8000 = 0.5 s.
    auto audioMeta = backend::AttachmentMetadata::forFile(MediaType::Audio, "/x.y/voice", wav(8000, 4000));
    EXPECT_DOUBLE_EQ(audioMeta["duration"].asDouble(), 0.5);
    EXPECT_EQ(audioMeta["format"].asString(), "");
}

// `frames` ADTS AAC frames of `payload` bytes each, as the voice recorder writes them.
fnd::Data adts(int frames, int rateIndex, int blocks = 1, size_t payload = 20) {
    const size_t length = 7 + payload;
    // The frame length counts the header and is spread over 13 bits in bytes 3 to 5. For 27 bytes
    // they are 0x40, 0x03 and 0x7F. The sample rate is an index into the ADTS table, and the last
    // two bits hold the number of raw blocks minus one.
    const uint8_t header[7] = {0xFF, 0xF1, uint8_t(0x40 | (rateIndex << 2)), uint8_t(0x40 | (length >> 11)),
                               uint8_t(length >> 3), uint8_t(((length & 7) << 5) | 0x1F), uint8_t(0xFC | (blocks - 1))};
    // Sized once and filled in place: g++ 12 at -O3 misreads a vector grown by insert, then resize.
    fnd::Data d(static_cast<size_t>(frames) * length, 0x21);
    for (int f = 0; f < frames; ++f) std::copy(std::begin(header), std::end(header), d.begin() + f * length);
    return d;
}

TEST(AttachmentMetadataTest, AacVoiceRecordingsHaveTheirPlayingTime) {
    // A ten-byte tag header whose size field says 3, then those three bytes, so the first frame
    // starts at offset 13.
    fnd::Data id3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 3, 0, 0, 0};
    fnd::Data tagged = id3;
    for (uint8_t b : adts(50, 11)) tagged.push_back(b);
    // Dropping 5 of 1080 bytes leaves 39 whole frames and 22 bytes of the last, whose header still
    // claims 27.
    fnd::Data cut = adts(40, 8);
    cut.erase(cut.end() - 5, cut.end());  // the last frame cut short
    fnd::Data trailing = adts(40, 8);
    trailing.insert(trailing.end(), {0x00, 0x01, 0x02});
    // Rewrites the length bits to 0. A walk that advanced by this length would stay on the same
    // frame forever.
    fnd::Data zeroLength = adts(1, 8);
    zeroLength[3] = 0x40, zeroLength[4] = 0, zeroLength[5] = 0x1F;
    // A raw block carries 1024 samples, so the time is frames * blocks * 1024 / rate. Indexes 3,
    // 4, 8 and 11 stand for 48000, 44100, 16000 and 8000 Hz, while 13 is reserved and gives 0.
    struct Case {
        const char* name;
        fnd::Data bytes;
        double seconds;
    } cases[] = {
        {"2.5 s at 16 kHz", adts(40, 8), 40 * 1024 / 16000.0},
        {"one frame at 44.1 kHz", adts(1, 4), 1024 / 44100.0},
        {"four raw blocks a frame", adts(10, 3, 4), 10 * 4 * 1024 / 48000.0},
        {"after an ID3 tag", tagged, 50 * 1024 / 8000.0},
        {"a cut-off last frame is not counted", cut, 39 * 1024 / 16000.0},
        {"trailing garbage ends the walk", trailing, 40 * 1024 / 16000.0},
        {"a reserved sample rate", adts(5, 13), 0},
        {"a frame shorter than its header", zeroLength, 0},
        {"a bare sync word", {0xFF, 0xF1}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(backend::AttachmentMetadata::audioDuration(c.bytes), c.seconds, 1e-9) << c.name;
    }
    auto meta = backend::AttachmentMetadata::forFile(MediaType::Audio, "/d/MySound.aac", adts(40, 8));
    EXPECT_NEAR(meta["duration"].asDouble(), 2.56, 1e-9);
    EXPECT_EQ(meta["format"].asString(), "aac");
}

}  // namespace

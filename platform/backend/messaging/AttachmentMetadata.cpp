/*
 * Reads an image's pixel size or a recording's playing time straight from the file's bytes,
 * without decoding the content, and packs it into a dictionary. forFile chooses what to measure by
 * media type; imageSize and audioDuration then pick a parser by the leading bytes, not by the file
 * name. Most parsers walk the file from one segment, chunk or frame to the next, using the length
 * each header states or implies. The helpers share no state.
 */
#include "platform/backend/messaging/AttachmentMetadata.h"

#include <cstring>

namespace backend {

namespace {

// These readers check no bounds, so the caller must know that the last byte exists. The bytes 0x01
// 0x40 read as 320 big-endian; little-endian stores the same value as 0x40 0x01.
uint32_t be16(const fnd::Data& d, size_t at) { return (uint32_t(d[at]) << 8) | d[at + 1]; }
uint32_t be32(const fnd::Data& d, size_t at) { return (be16(d, at) << 16) | be16(d, at + 2); }
uint32_t le16(const fnd::Data& d, size_t at) { return uint32_t(d[at]) | (uint32_t(d[at + 1]) << 8); }
uint32_t le32(const fnd::Data& d, size_t at) { return le16(d, at) | (le16(d, at + 2) << 16); }
bool startsWith(const fnd::Data& d, size_t at, const char* text) {
    size_t n = std::strlen(text);
    return d.size() >= at + n && std::memcmp(d.data() + at, text, n) == 0;
}

std::optional<std::pair<uint32_t, uint32_t>> jpegSize(const fnd::Data& d) {
    // Skips the two bytes FF D8, which imageSize has already matched.
    size_t at = 2;
    while (at + 4 <= d.size()) {
        if (d[at] != 0xFF) return std::nullopt;
        uint8_t marker = d[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end or scan before a frame header
        // The length counts its own two bytes but not the two marker bytes. A segment at 2 with
        // length 16 is thus followed by one at 2 + 2 + 16 = 20, and a length under 2 cannot be
        // real.
        uint32_t length = be16(d, at + 2);
        if (length < 2) return std::nullopt;
        // C4, C8 and CC lie within the range of frame markers but start no frame, so taking a size
        // from them would give nonsense.
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > d.size()) return std::nullopt;
            // The frame header holds one precision byte, then the height at 5 and the width at 7,
            // so the order is turned round to width first.
            return std::make_pair(be16(d, at + 7), be16(d, at + 5));
        }
        at += 2 + length;
    }
    return std::nullopt;
}

// Where the audio starts past a leading ID3 tag.
size_t afterId3(const fnd::Data& d) {
    if (!startsWith(d, 0, "ID3") || d.size() < 10) return 0;
    // The tag size uses seven bits per byte and leaves out the ten header bytes: 00 00 02 01 means
    // 2 * 128 + 1 = 257, so the audio starts at 267. The result may lie past the end of the data,
    // so callers compare it with the size before reading.
    return 10 + ((size_t(d[6] & 0x7F) << 21) | (size_t(d[7] & 0x7F) << 14) | (size_t(d[8] & 0x7F) << 7) |
                 size_t(d[9] & 0x7F));
}

// An ADTS header (AAC as recorded here): the 12-bit sync word and layer 0.
bool isAdtsHeader(const fnd::Data& d, size_t at) {
    // The mask 0xF6 ignores the version and checksum bits: F1 and F9 both pass, while an MP3
    // header's FB becomes F2 and fails.
    return at + 7 <= d.size() && d[at] == 0xFF && (d[at + 1] & 0xF6) == 0xF0;
}

// Seconds of ADTS AAC, walking the frame headers: each raw block holds 1024 samples.
double adtsDuration(const fnd::Data& d, size_t at) {
    static const int kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
    double seconds = 0;
    while (isAdtsHeader(d, at)) {
        int rateIndex = (d[at + 2] >> 2) & 0x0F;
        size_t length = (size_t(d[at + 3] & 0x03) << 11) | (size_t(d[at + 4]) << 3) | (d[at + 5] >> 5);
        // The 13-bit length includes the header, so one below 7 could not lead to the next frame.
        // The time of the frames counted so far is still returned.
        if (rateIndex >= 13 || length < 7 || at + length > d.size()) break;  // garbage or a cut-off frame
        int blocks = (d[at + 6] & 0x03) + 1;
        seconds += 1024.0 * blocks / kRates[rateIndex];
        at += length;
    }
    return seconds;
}

// Seconds of MPEG audio, walking the frame headers.
double mp3Duration(const fnd::Data& d) {
    // In kbit/s, indexed by version (0 for MPEG 1, 1 for 2 and 2.5), then layer minus one, then
    // the header's bitrate index.
    static const int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    size_t at = afterId3(d);
    double seconds = 0;
    while (at + 4 <= d.size()) {
        uint32_t h = be32(d, at);
        // Without the eleven sync bits no frame starts here, so the search slides on by one byte.
        if ((h & 0xFFE00000u) != 0xFFE00000u) {
            ++at;
            continue;
        }
        int versionBits = (h >> 19) & 3;  // 0: 2.5, 2: 2, 3: 1
        int layerBits = (h >> 17) & 3;    // 1: III, 2: II, 3: I
        int bitrateIndex = (h >> 12) & 15;
        int rateIndex = (h >> 10) & 3;
        int padding = (h >> 9) & 1;
        // Reserved values rule out a real header, and bitrate index 0 (free format) gives no rate
        // from which to compute a length.
        if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
            ++at;
            continue;
        }
        int layer = 4 - layerBits;  // 1, 2, 3
        int v = versionBits == 3 ? 0 : 1;
        int rate = kRates[versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2][rateIndex];
        int bitrate = kBitrates[v][layer - 1][bitrateIndex] * 1000;
        int samples = layer == 1 ? 384 : (layer == 3 && v == 1) ? 576 : 1152;
        size_t length = layer == 1 ? size_t((12 * bitrate / rate + padding) * 4)
                                   : size_t(samples / 8 * bitrate / rate + padding);
        if (length < 4) {
            ++at;
            continue;
        }
        seconds += double(samples) / rate;
        at += length;
    }
    return seconds;
}

double wavDuration(const fnd::Data& d) {
    uint32_t byteRate = 0;
    size_t at = 12;
    while (at + 8 <= d.size()) {
        uint32_t size = le32(d, at + 4);
        if (startsWith(d, at, "fmt ") && size >= 16 && at + 16 <= d.size()) {
            byteRate = le32(d, at + 8 + 8);
        } else if (startsWith(d, at, "data")) {
            if (byteRate == 0) return 0;
            // The stated size may exceed what the file holds, so only bytes present count: 44100
            // of them at 88200 bytes per second give 0.5 s.
            size_t available = d.size() - (at + 8);
            return double(std::min<size_t>(size, available)) / byteRate;
        }
        // Chunks are padded to an even length, and the pad byte is not in the size: a size of 5
        // advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size_t(size) + (size & 1);
    }
    return 0;
}

}  // namespace

std::optional<std::pair<uint32_t, uint32_t>> AttachmentMetadata::imageSize(const fnd::Data& d) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (d.size() >= 24 && std::memcmp(d.data(), kPng, 8) == 0 && startsWith(d, 12, "IHDR")) {
        return std::make_pair(be32(d, 16), be32(d, 20));
    }
    if (d.size() >= 4 && d[0] == 0xFF && d[1] == 0xD8) return jpegSize(d);
    if (d.size() >= 10 && (startsWith(d, 0, "GIF87a") || startsWith(d, 0, "GIF89a"))) {
        return std::make_pair(le16(d, 6), le16(d, 8));
    }
    return std::nullopt;
}

double AttachmentMetadata::audioDuration(const fnd::Data& d) {
    if (startsWith(d, 0, "RIFF") && startsWith(d, 8, "WAVE")) return wavDuration(d);
    // ADTS is tried before MP3 because its sync word also satisfies the MP3 sync test, and a scan
    // through AAC data could meet bytes that look like MP3 frames.
    if (size_t start = afterId3(d); isAdtsHeader(d, start)) return adtsDuration(d, start);
    return mp3Duration(d);
}

std::string AttachmentMetadata::extensionOf(const std::string& fileName) {
    auto slash = fileName.find_last_of('/');
    auto dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a folder: "a.b/c" gives an empty result, while
    // "a.tar.gz" gives "gz".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return fileName.substr(dot + 1);
}

fnd::Dictionary AttachmentMetadata::forFile(MediaType type, const std::string& fileName, const fnd::Data& bytes) {
    fnd::Dictionary meta;
    auto size = static_cast<int64_t>(bytes.size());
    switch (type) {
        case MediaType::Image: {
            auto dims = imageSize(bytes);
            // An unreadable image still gets both keys, with 0 for each.
            meta.set("width", static_cast<int64_t>(dims ? dims->first : 0));
            meta.set("height", static_cast<int64_t>(dims ? dims->second : 0));
            meta.set("size", size);
            meta.set("format", extensionOf(fileName));
            break;
        }
        case MediaType::Audio:
        case MediaType::Video:
            meta.set("duration", audioDuration(bytes));
            meta.set("size", size);
            meta.set("format", extensionOf(fileName));
            break;
        default: meta.set("size", size); break;
    }
    return meta;
}

}  // namespace backend

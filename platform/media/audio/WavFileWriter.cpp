/*
 * Encodes float samples as integer PCM in a WAVE file whose header is written twice: with a data
 * size of zero when the file is opened, and with the real size at finish(). write() may be called
 * any number of times in between and answers an error once the recording is finished. The running
 * count dataBytes_ links the steps: each successful write() grows it and finish() puts it in the
 * header.
 */
#include "platform/media/audio/WavFileWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/media/audio/AudioError.h"

namespace media {

namespace {

fnd::Error failure(const std::string& text) { return fnd::Error(audio_error::kEncodeFailed, kAudioErrorDomain, text); }

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// One sample, clipped to -1…1, as the integer of the bit depth (little-endian).
void putSample(std::vector<uint8_t>& out, float sample, int bits) {
    // NaN and infinities become silence: clamp would let NaN through, and rounding it to an
    // integer has no defined result.
    double s = std::isfinite(sample) ? std::clamp(double(sample), -1.0, 1.0) : 0.0;
    if (bits == 8) {
        // 8-bit samples are centred on 128: -1 gives 1, 0 gives 128 and 1 gives 255.
        out.push_back(uint8_t(std::lround(s * 127.0) + 128));
        return;
    }
    const double full = std::ldexp(1.0, bits - 1) - 1;
    // Going through int32_t first gives negatives their two's complement pattern. At 16 bits -1.0
    // becomes -32767, whose low bytes are 01 80.
    auto v = static_cast<uint32_t>(static_cast<int32_t>(std::llround(s * full)));
    for (int byte = 0; byte < bits / 8; ++byte) out.push_back(uint8_t(v >> (8 * byte)));
}

}  // namespace

WavFileWriter::Opened WavFileWriter::open(const std::string& path, int sampleRate, int bitDepth) {
    if (path.empty() || sampleRate <= 0 || !isSupportedBitDepth(bitDepth))
        return {nullptr, fnd::Error(audio_error::kBadArgument, kAudioErrorDomain, "bad recording file, rate or depth")};
    std::unique_ptr<WavFileWriter> w(new WavFileWriter());
    w->file_ = std::fopen(path.c_str(), "wb");
    if (!w->file_) return {nullptr, fnd::Error(audio_error::kFileNotFound, kAudioErrorDomain, "cannot write " + path)};
    w->sampleRate_ = sampleRate;
    w->bitDepth_ = bitDepth;
    if (!w->writeHeader(0)) return {nullptr, failure("cannot start the file")};
    return {std::move(w), std::nullopt};
}

WavFileWriter::~WavFileWriter() {
    // A writer dropped without finish() still gets its real sizes, but an error is lost here.
    if (file_ && !finished_) finish();
    if (file_) std::fclose(file_);
}

bool WavFileWriter::writeHeader(uint32_t dataBytes) {
    const uint32_t bytesPerSample = uint32_t(bitDepth_ / 8);
    std::vector<uint8_t> h;
    h.reserve(kHeaderSize);
    putTag(h, "RIFF");
    // Counts all that follows this field: 36 more header bytes, the data and its padding. 5 data
    // bytes give 42, while the data chunk's own size stays 5.
    put32(h, 36 + dataBytes + (dataBytes & 1));
    putTag(h, "WAVE");
    putTag(h, "fmt ");
    put32(h, 16);
    put16(h, 1);  // integer PCM
    put16(h, 1);  // mono
    put32(h, uint32_t(sampleRate_));
    put32(h, uint32_t(sampleRate_) * bytesPerSample);
    put16(h, bytesPerSample);
    put16(h, uint32_t(bitDepth_));
    putTag(h, "data");
    put32(h, dataBytes);
    // Overwrites the header in place, leaving the position just behind it; write() therefore seeks
    // to the end each time.
    return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), file_) == h.size();
}

fnd::MaybeError WavFileWriter::write(const float* samples, size_t count) {
    if (finished_ || !file_) return failure("the recording is finished");
    std::vector<uint8_t> bytes;
    bytes.reserve(count * size_t(bitDepth_ / 8));
    for (size_t i = 0; i < count; ++i) putSample(bytes, samples[i], bitDepth_);
    // A RIFF chunk counts its size in 32 bits.
    if (dataBytes_ + bytes.size() > std::numeric_limits<uint32_t>::max() - kHeaderSize)
        return failure("the recording is too long for a WAVE file");
    if (std::fseek(file_, 0, SEEK_END) != 0 || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        return failure("cannot write the recording");
    dataBytes_ += bytes.size();
    return std::nullopt;
}

fnd::MaybeError WavFileWriter::finish() {
    if (finished_) return std::nullopt;
    // Set before the work, so a failed finish is not tried again and a second call reports no
    // error.
    finished_ = true;
    if (!file_) return failure("no file");
    bool ok = true;
    if (dataBytes_ & 1) ok = std::fseek(file_, 0, SEEK_END) == 0 && std::fputc(0, file_) != EOF;  // chunk padding
    // writeHeader() stands before && so that the sizes are written even if the padding failed.
    ok = writeHeader(uint32_t(dataBytes_)) && ok;
    ok = std::fflush(file_) == 0 && ok;
    return ok ? fnd::MaybeError{} : failure("cannot complete the recording");
}

}  // namespace media

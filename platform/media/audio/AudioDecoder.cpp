/*
 * Turns the bytes of a sound file into one mono float buffer at the asked rate. decodeFile()
 * checks and reads the file, then hands over to decodeData(), which demuxes the bytes, sends the
 * packets of one audio stream to the codec and gives each decoded frame to a Collector. The
 * Collector resamples, drops leading priming and appends to the result. Codec and resampler both
 * hold samples back, so at the end they are flushed in that order.
 */
#include "platform/media/audio/AudioDecoder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/foundation/Paths.h"
#include "platform/media/audio/AudioError.h"
#include "platform/media/audio/FFmpegLog.h"
#include "platform/media/audio/MemoryInput.h"

namespace media {

namespace {

constexpr const char* kFormats = "aac,mp3,mov,mp4,m4a,3gp,3g2,mj2,wav,aiff";
constexpr const char* kCodecs =
    "aac,aac_fixed,mp3,mp3float,pcm_s16le,pcm_s16be,pcm_s24le,pcm_s24be,pcm_s32le,pcm_s32be,pcm_f32le,pcm_f32be,"
    "pcm_u8,pcm_s8";

fnd::Error failure(int64_t code, const std::string& text) { return fnd::Error(code, kAudioErrorDomain, text); }

// FFmpeg's free functions take the address of a pointer in order to null it; this deleter and the
// three below pass their own parameter for that.
struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// Converts decoded frames to mono float at the target rate and appends them.
class Collector {
public:
    // The buffer is held by reference and must outlive the collector.
    Collector(int rate, PcmBuffer& out) : rate_(rate), out_(out) {}

    bool add(const AVFrame* frame) {
        // Outside bytes may change the stream's shape midway: the converter follows it.
        bool same = swr_ && frame->sample_rate == inRate_ && frame->format == inFormat_ &&
                    frame->ch_layout.nb_channels == inChannels_;
        if (!same) {
            // The old converter still holds a tail of samples at the old shape; it must come out
            // before setUp() replaces the converter, or it would be lost.
            if (swr_ && !flush()) return false;
            if (!setUp(frame)) return false;
        }
        // extended_data reaches the planes of all channels, also when a planar frame has more than
        // fit in data.
        return convert(frame->extended_data, frame->nb_samples);
    }
    // Null input makes the converter give out what it has buffered. Without a converter no frame
    // has arrived, and there is nothing to flush.
    bool flush() { return !swr_ || convert(nullptr, 0); }
    // Output samples to drop from the start (an encoder's priming).
    void skipLeading(size_t count) { skip_ = count; }
    // Measured on the output: at 16000 Hz the limit of 180 seconds is 2,880,000 samples, and one
    // more is too long.
    bool tooLong() const { return double(out_.samples.size()) / rate_ > AudioDecoder::kMaxSeconds; }

private:
    bool setUp(const AVFrame* frame) {
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext* raw = nullptr;
        if (frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0) return false;
        AVChannelLayout in{};
        if (av_channel_layout_copy(&in, &frame->ch_layout) < 0) return false;
        int made = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, rate_, &in,
                                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (made < 0) return false;
        swr_.reset(raw);
        // Remembered so that add() can tell when a later frame no longer fits this converter.
        inRate_ = frame->sample_rate;
        inFormat_ = frame->format;
        inChannels_ = frame->ch_layout.nb_channels;
        return swr_init(swr_.get()) >= 0;
    }

    bool convert(const uint8_t* const* data, int count) {
        // This is an upper bound, so the buffer grows by it and is then cut to what was really
        // made: with room for 1100 and 1024 made, 76 samples are removed again.
        int room = swr_get_out_samples(swr_.get(), count);
        if (room < 0) return false;
        if (room == 0) return true;
        size_t at = out_.samples.size();
        out_.samples.resize(at + size_t(room));
        uint8_t* dst = reinterpret_cast<uint8_t*>(out_.samples.data() + at);
        int made = swr_convert(swr_.get(), &dst, room, const_cast<const uint8_t**>(data), count);
        if (made < 0) return false;
        out_.samples.resize(at + size_t(made));
        if (skip_ > 0) {
            // The skip can span several calls: with 1500 to drop and 1024 made, all 1024 go now
            // and 476 remain for the next output.
            size_t drop = std::min(skip_, out_.samples.size() - at);
            out_.samples.erase(out_.samples.begin() + long(at), out_.samples.begin() + long(at + drop));
            skip_ -= drop;
        }
        return true;
    }

    int rate_;
    PcmBuffer& out_;
    std::unique_ptr<SwrContext, SwrDeleter> swr_;
    int inRate_ = 0;
    int inFormat_ = -1;
    int inChannels_ = 0;
    size_t skip_ = 0;
};

// Raw ADTS carries no priming information. AAC-LC always starts with one frame (1024
// samples) of encoder delay, so that much is dropped, as a player of such files does.
size_t adtsPriming(const AVFormatContext* format, const AVCodecParameters* codec, int rate) {
    // The demuxer for raw ADTS is named "aac"; AAC from another container, such as MP4, gets no
    // drop here.
    if (codec->codec_id != AV_CODEC_ID_AAC || std::strcmp(format->iformat->name, "aac") != 0) return 0;
    if (codec->sample_rate <= 0) return 0;
    int priming = codec->initial_padding > 0 ? codec->initial_padding : 1024;
    // Priming is counted at the file's rate but dropped from the output, so it is scaled: 1024
    // samples at 44100 Hz become 371 at 16000 Hz. The 64-bit product avoids overflow.
    return size_t(int64_t(priming) * rate / codec->sample_rate);
}

}  // namespace

DecodedAudio AudioDecoder::decodeFile(const std::string& path, int sampleRate) {
    // The error_code overloads report file system failures as values instead of throwing.
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return {nullptr, failure(audio_error::kFileNotFound, "no sound file at " + path)};
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return {nullptr, failure(audio_error::kFileNotFound, "cannot read " + path)};
    // Checked before reading, so an oversized file is never loaded; decodeData() repeats the check
    // for callers that bring their own bytes.
    if (size > kMaxBytes) return {nullptr, failure(audio_error::kTooLong, "sound file too large")};
    auto bytes = fnd::paths::readFile(path);
    if (!bytes) return {nullptr, failure(audio_error::kFileNotFound, "cannot read " + path)};
    return decodeData(*bytes, sampleRate);
}

DecodedAudio AudioDecoder::decodeData(const fnd::Data& bytes, int sampleRate) {
    quietFFmpeg();
    if (sampleRate <= 0) return {nullptr, failure(audio_error::kBadArgument, "bad sample rate")};
    if (bytes.empty()) return {nullptr, failure(audio_error::kUnsupportedFormat, "empty sound file")};
    if (bytes.size() > kMaxBytes) return {nullptr, failure(audio_error::kTooLong, "sound file too large")};

    MemoryInput input(bytes);
    AVFormatContext* format = input.openFormat(kFormats, kCodecs);
    if (!format) return {nullptr, failure(audio_error::kUnsupportedFormat, "not a sound file")};

    int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0) return {nullptr, failure(audio_error::kUnsupportedFormat, "no sound in the file")};
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    if (!codec) return {nullptr, failure(audio_error::kUnsupportedFormat, "unsupported sound codec")};
    std::unique_ptr<AVCodecContext, CodecContextDeleter> context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), format->streams[stream]->codecpar) < 0)
        return {nullptr, failure(audio_error::kDecodeFailed, "cannot set up the decoder")};
    // The context frees this string itself, so it gets an allocated copy. It must be set before
    // avcodec_open2, which checks the codec against it.
    context->codec_whitelist = av_strdup(kCodecs);
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return {nullptr, failure(audio_error::kUnsupportedFormat, "unsupported sound codec")};

    auto pcm = std::make_shared<PcmBuffer>();
    pcm->sampleRate = sampleRate;
    Collector collector(sampleRate, *pcm);
    collector.skipLeading(adtsPriming(format, format->streams[stream]->codecpar, sampleRate));
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    int decodedFrames = 0;

    // Takes every frame the codec has ready. Needing more input or reaching the end is success; a
    // codec error, a failed conversion or an overlong clip returns false and stops the reading
    // loop.
    auto drain = [&]() -> bool {
        while (true) {
            int r = avcodec_receive_frame(context.get(), frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            bool ok = collector.add(frame.get());
            av_frame_unref(frame.get());
            if (!ok) return false;
            ++decodedFrames;
            // Tested after each frame, so a long clip stops early instead of filling memory first.
            if (collector.tooLong()) return false;
        }
    };

    bool ok = true;
    // The end of the data and a read error both end the loop; what was decoded until then still
    // counts.
    while (ok && av_read_frame(format, packet.get()) >= 0) {
        if (packet->stream_index == stream) {
            // A damaged packet is skipped, as players do; the clip's other packets still count.
            if (avcodec_send_packet(context.get(), packet.get()) >= 0) ok = drain();
        }
        // Each read hands over a new packet reference, to be released for packets of other streams
        // as well.
        av_packet_unref(packet.get());
    }
    // A null packet marks the end of input and makes the codec release its delayed frames.
    if (ok && avcodec_send_packet(context.get(), nullptr) >= 0) ok = drain();
    if (ok) ok = collector.flush();
    // Asked first because an overlong clip also clears ok, and would otherwise pass as a partly
    // decoded one.
    if (collector.tooLong()) return {nullptr, failure(audio_error::kTooLong, "sound too long")};
    // A failure after at least one good frame is no error: the samples gathered so far are
    // returned.
    if (!ok && decodedFrames == 0) return {nullptr, failure(audio_error::kDecodeFailed, "cannot decode the sound")};
    // Decoding can succeed and still leave nothing, for instance when the clip is no longer than
    // the priming dropped.
    if (pcm->samples.empty()) return {nullptr, failure(audio_error::kDecodeFailed, "the file holds no sound")};
    return {std::move(pcm), std::nullopt};
}

}  // namespace media

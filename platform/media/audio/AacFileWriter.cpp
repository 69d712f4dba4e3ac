/*
 * Encodes mono float samples to AAC and writes them to an ADTS file as they arrive. write()
 * gathers samples in pending_ and hands whole encoder frames to encode(), which sends them to the
 * codec and lets drain() move finished packets into the file. finish() encodes the short
 * remainder, flushes the codec and closes the file. The methods use the codec and format contexts
 * unchecked, so they rely on open() having succeeded.
 */
#include "platform/media/audio/AacFileWriter.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/media/audio/AudioError.h"
#include "platform/media/audio/FFmpegLog.h"

namespace media {

namespace {
fnd::Error failure(const std::string& text) { return fnd::Error(audio_error::kEncodeFailed, kAudioErrorDomain, text); }
}  // namespace

AacFileWriter::Opened AacFileWriter::open(const std::string& path, int sampleRate) {
    if (path.empty() || sampleRate <= 0)
        return {nullptr, fnd::Error(audio_error::kBadArgument, kAudioErrorDomain, "bad recording file or rate")};
    quietFFmpeg();
    // Owned from here on, so each early return below frees the contexts made so far through the
    // destructor.
    std::unique_ptr<AacFileWriter> w(new AacFileWriter());
    if (avformat_alloc_output_context2(&w->format_, nullptr, "adts", nullptr) < 0 || !w->format_)
        return {nullptr, failure("no ADTS writer")};
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return {nullptr, failure("no AAC encoder")};
    w->codec_ = avcodec_alloc_context3(codec);
    if (!w->codec_) return {nullptr, failure("no AAC encoder")};
    w->codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    w->codec_->sample_rate = sampleRate;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    av_channel_layout_copy(&w->codec_->ch_layout, &mono);
    w->codec_->bit_rate = kBitRate;
    // One tick is one sample, which lets encode() use a plain sample count as the timestamp.
    w->codec_->time_base = AVRational{1, sampleRate};
    if (avcodec_open2(w->codec_, codec, nullptr) < 0) return {nullptr, failure("cannot open the AAC encoder")};
    AVStream* stream = avformat_new_stream(w->format_, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, w->codec_) < 0)
        return {nullptr, failure("cannot set up the ADTS stream")};
    stream->time_base = w->codec_->time_base;
    // "file:" keeps FFmpeg from reading the path as any other protocol.
    if (avio_open(&w->format_->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE) < 0)
        return {nullptr, fnd::Error(audio_error::kFileNotFound, kAudioErrorDomain, "cannot write " + path)};
    if (avformat_write_header(w->format_, nullptr) < 0) return {nullptr, failure("cannot start the file")};
    return {std::move(w), std::nullopt};
}

AacFileWriter::~AacFileWriter() {
    // pb is set only once the output file is open; a writer that open() gave up on earlier has
    // nothing to finish.
    if (format_ && format_->pb && !finished_) finish();
    if (codec_) avcodec_free_context(&codec_);
    if (format_) {
        if (format_->pb) avio_closep(&format_->pb);
        avformat_free_context(format_);
    }
}

fnd::MaybeError AacFileWriter::write(const float* samples, size_t count) {
    if (finished_) return failure("the recording is finished");
    pending_.insert(pending_.end(), samples, samples + count);
    // The codec sets this size when opened and takes full frames of it until the last. With a size
    // of 1024, 2500 pending samples give two frames and leave 452 for the next call.
    size_t frame = size_t(codec_->frame_size);
    size_t used = 0;
    while (pending_.size() - used >= frame) {
        if (auto e = encode(pending_.data() + used, int(frame))) return e;
        used += frame;
    }
    pending_.erase(pending_.begin(), pending_.begin() + long(used));
    return std::nullopt;
}

fnd::MaybeError AacFileWriter::finish() {
    if (finished_) return std::nullopt;
    // Set before any step can fail, so neither a second call nor the destructor runs the ending
    // again.
    finished_ = true;
    fnd::MaybeError error;
    // Only the last frame may be shorter than frame_size, which is why write() holds the remainder
    // back until now.
    if (!pending_.empty()) error = encode(pending_.data(), int(pending_.size()));
    pending_.clear();
    if (!error) error = encode(nullptr, 0);
    // The trailer and the close are carried out even after an encoding error; the first error is
    // the one returned.
    if (av_write_trailer(format_) < 0 && !error) error = failure("cannot end the file");
    avio_closep(&format_->pb);
    return error;
}

fnd::MaybeError AacFileWriter::encode(const float* samples, int count) {
    int sent;
    if (samples) {
        AVFrame* frame = av_frame_alloc();
        if (!frame) return failure("out of memory");
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = codec_->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &codec_->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0) {
            av_frame_free(&frame);
            return failure("out of memory");
        }
        // The planar format keeps each channel in its own plane, so the single mono channel lies
        // entirely in data[0].
        std::memcpy(frame->data[0], samples, size_t(count) * sizeof(float));
        // The timestamp is the index of the frame's first sample: full frames of 1024 get 0, 1024,
        // 2048.
        frame->pts = nextPts_;
        nextPts_ += count;
        sent = avcodec_send_frame(codec_, frame);
        // The codec holds its own reference to the data it accepted, so the frame can go whatever
        // the result was.
        av_frame_free(&frame);
    } else {
        // A null frame tells the codec that input has ended; drain() then receives the packets it
        // still held.
        sent = avcodec_send_frame(codec_, nullptr);
    }
    if (sent < 0) return failure("the AAC encoder refused the samples");
    return drain();
}

fnd::MaybeError AacFileWriter::drain() {
    AVPacket* packet = av_packet_alloc();
    if (!packet) return failure("out of memory");
    fnd::MaybeError error;
    while (true) {
        int r = avcodec_receive_packet(codec_, packet);
        // EAGAIN means the codec wants more samples, EOF that it is fully flushed; both are normal
        // ends.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) {
            error = failure("the AAC encoder failed");
            break;
        }
        packet->stream_index = 0;
        // Writing the header may replace the stream time base asked for in open(), so timestamps
        // are converted to the one in force.
        av_packet_rescale_ts(packet, codec_->time_base, format_->streams[0]->time_base);
        if (av_write_frame(format_, packet) < 0) {
            error = failure("cannot write the recording");
            av_packet_unref(packet);
            break;
        }
        av_packet_unref(packet);
        // Whole frames reach the file at once, so it can be read while the recording goes on.
        avio_flush(format_->pb);
    }
    av_packet_free(&packet);
    return error;
}

}  // namespace media

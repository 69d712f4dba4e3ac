/*
 * Encodes flat-colour pictures into an MP4 file with FFmpeg. After the encoder, the file and its
 * header are set up, each picture is painted by fill, sent to the encoder, and the packets that
 * come out are written by drain. A null frame then flushes the encoder before the trailer is
 * written. The flag ok carries the first failure forward, so later FFmpeg steps are skipped and
 * the cleanup at the end still runs.
 */
#include "tests/media/MovieClipWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace mediatest {

namespace {
// Integer RGB to YUV conversion for channels from 0 to 255; the + 128 before dividing rounds. Red
// {220, 20, 20} gives y = 17728 / 256 + 16 = 85, u = -7472 / 256 + 128 = 99 and v = 22528 / 256 +
// 128 = 216.
void fill(AVFrame* f, Rgb c) {
    int y = (66 * c.r + 129 * c.g + 25 * c.b + 128) / 256 + 16;
    int u = (-38 * c.r - 74 * c.g + 112 * c.b + 128) / 256 + 128;
    int v = (112 * c.r - 94 * c.g - 18 * c.b + 128) / 256 + 128;
    for (int row = 0; row < f->height; ++row)
        for (int x = 0; x < f->width; ++x) f->data[0][row * f->linesize[0] + x] = uint8_t(y);
    // In YUV420P the two colour planes have half the width and height. Rows are stepped by
    // linesize, which may exceed the width because of padding.
    for (int row = 0; row < f->height / 2; ++row)
        for (int x = 0; x < f->width / 2; ++x) {
            f->data[1][row * f->linesize[1] + x] = uint8_t(u);
            f->data[2][row * f->linesize[2] + x] = uint8_t(v);
        }
}

bool drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet) {
    while (true) {
        int r = avcodec_receive_packet(codec, packet);
        // EAGAIN means the encoder wants another picture first, EOF that it is fully flushed;
        // neither is a failure.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        if (packet->duration == 0) packet->duration = 1;  // one picture time
        // The encoder counts in 1/fps ticks, but the muxer may choose another time base when the
        // header is written, so timestamps must be converted.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
}
}  // namespace

bool writeMovieClip(const std::string& path, int width, int height, int fps, int frames,
                    const std::vector<Rgb>& colours) {
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mp4", nullptr) < 0) return false;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    bool ok = codec != nullptr;
    AVStream* stream = ok ? avformat_new_stream(format, nullptr) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (ok && stream && frame && packet) {
        codec->width = width;
        codec->height = height;
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->time_base = AVRational{1, fps};
        codec->framerate = AVRational{fps, 1};
        codec->gop_size = fps;
        // Containers such as MP4 keep the codec's setup data in the file header; the encoder must
        // know this before it is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(codec, encoder, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
        stream->time_base = codec->time_base;
        ok = ok && avio_open(&format->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(format, nullptr) >= 0;
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        ok = ok && av_frame_get_buffer(frame, 0) >= 0;
        for (int i = 0; ok && i < frames; ++i) {
            // The encoder may still hold the previous picture's buffer; this gives the frame a
            // fresh one in that case, so painting does not alter it.
            ok = av_frame_make_writable(frame) >= 0;
            fill(frame, colours[size_t(i) % colours.size()]);
            // With a time base of 1/fps the picture's index is its timestamp.
            frame->pts = i;
            ok = ok && avcodec_send_frame(codec, frame) >= 0 && drain(codec, format, stream, packet);
        }
        ok = ok && avcodec_send_frame(codec, nullptr) >= 0 && drain(codec, format, stream, packet);
        ok = ok && av_write_trailer(format) >= 0;
    } else {
        ok = false;
    }
    if (format && format->pb) avio_closep(&format->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    return ok;
}

}  // namespace mediatest

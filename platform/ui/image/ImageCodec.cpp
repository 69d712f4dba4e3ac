/*
 * Converts PNG, JPEG and GIF bytes to images, and images back to PNG or JPEG. decode() picks a
 * decoder by the first bytes; the decoders check the declared size, build straight RGBA rows and
 * pass them to surfaceFromRGBA(), which premultiplies them. Encoding runs the other way, through
 * rgbaFromSurface(). Errors from jpeglib come back by longjmp through JpegError, while the PNG and
 * GIF calls report theirs by return value. GIF frames are composed on one canvas whose content
 * carries over from frame to frame.
 */
#include "platform/ui/image/ImageCodec.h"

#include <memory>

#include "platform/ui/image/DecodeLimits.h"

#include <cairo.h>
#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib needs FILE and size_t declared first.
#include <jpeglib.h>


namespace ui {

namespace {

// The size is tested first, so memcmp doesn't read past the end of short input.
bool startsWith(const fnd::Data& b, const char* magic, size_t n) {
    return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

// Straight RGBA8 rows → a premultiplied ARGB32 surface.
cairo_surface_t* surfaceFromRGBA(const uint8_t* rgba, int w, int h, size_t stride) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    uint8_t* dst = cairo_image_surface_get_data(s);
    int dstStride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = rgba + y * stride;
        auto* row = reinterpret_cast<uint32_t*>(dst + y * dstStride);
        for (int x = 0; x < w; ++x) {
            uint32_t r = src[4 * x], g = src[4 * x + 1], b = src[4 * x + 2], a = src[4 * x + 3];
            // Adding 127 rounds to the nearest value: 201 under alpha 128 is 25728 / 255 = 100.9
            // and becomes 101. Alpha 255 leaves a colour unchanged.
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
            // Cairo's ARGB32 is a 32-bit word in native byte order, so shifts put the channels
            // right on either endianness.
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Tells Cairo that the pixels were changed behind its back, so it drops anything it cached for
    // the surface.
    cairo_surface_mark_dirty(s);
    return s;
}

// A surface → straight RGBA8 rows (`opaqueOnBlack` keeps premultiplied colours, as JPEG wants).
std::vector<uint8_t> rgbaFromSurface(cairo_surface_t* s, bool opaqueOnBlack) {
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    bool noAlpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24;
    // The cast comes first so that the product is computed in size_t, not int.
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            uint32_t a = noAlpha ? 255 : p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // Alpha 0 would divide by zero and 255 needs no change. The round trip can lose a
            // step: 200 under alpha 128 is stored as 100 and comes back as (25500 + 64) / 128 =
            // 199.
            if (!opaqueOnBlack && a > 0 && a < 255) {
                r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
            }
            uint8_t* o = &out[(size_t(y) * w + x) * 4];
            o[0] = uint8_t(r);
            o[1] = uint8_t(g);
            o[2] = uint8_t(b);
            // Premultiplied colours with full alpha are just what the picture looks like over
            // black.
            o[3] = opaqueOnBlack ? 255 : uint8_t(a);
        }
    }
    return out;
}

// The manager must stay the first member: jpeglib knows only its address, and jpegFail() casts
// that back to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// An error_exit handler must not return to jpeglib, whose default one ends the process. The jump
// lands in the setjmp of decodeJPEG() or encodeJPEG(), which cleans up.
void jpegFail(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(err->jump, 1);
}

// These two replace the handlers that print to stderr. Data that raises only warnings goes on
// decoding.
void jpegSilence(j_common_ptr, int) {}
void jpegNoMessage(j_common_ptr) {}

// Borrows the bytes, which must outlive the GIF handle. The offset stays at or below their size,
// so the subtraction in gifRead() can't wrap.
struct GifReader {
    const fnd::Data* bytes;
    size_t offset = 0;
};

int gifRead(GifFileType* gif, GifByteType* buffer, int length) {
    auto* r = static_cast<GifReader*>(gif->UserData);
    // Near the end fewer bytes are returned than asked for, 10 when 16 are wanted and 10 remain;
    // giflib takes the short count as a read error.
    size_t n = std::min<size_t>(size_t(std::max(length, 0)), r->bytes->size() - r->offset);
    std::memcpy(buffer, r->bytes->data() + r->offset, n);
    r->offset += n;
    return int(n);
}

}  // namespace

ImagePtr ImageCodec::decode(const fnd::Data& bytes, double scale) {
    if (scale <= 0) scale = 1;
    if (startsWith(bytes, "\x89PNG", 4)) return decodePNG(bytes, scale);
    if (startsWith(bytes, "\xFF\xD8", 2)) return decodeJPEG(bytes, scale);
    if (startsWith(bytes, "GIF8", 4)) return decodeGIF(bytes, scale);
    return nullptr;
}

ImagePtr ImageCodec::decodePNG(const fnd::Data& bytes, double scale) {
    png_image image;
    // The simplified libpng API requires a zeroed struct with its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return nullptr;
    // Set after the header is read, because that call fills in the file's own format. libpng then
    // converts other colour types and depths to 8-bit RGBA.
    image.format = PNG_FORMAT_RGBA;
    if (!DecodeLimits::current().allowsFrame(image.width, image.height)) {
        png_image_free(&image);
        return nullptr;
    }
    // PNG_IMAGE_SIZE depends on the format, so it is taken only after that is set. The row stride
    // of 0 below means tightly packed rows, matching width * 4.
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    cairo_surface_t* s = surfaceFromRGBA(rgba.data(), int(image.width), int(image.height), image.width * 4);
    return s ? Image::fromSurface(s, scale) : nullptr;
}

ImagePtr ImageCodec::decodeJPEG(const fnd::Data& bytes, double scale) {
    jpeg_decompress_struct info;
    JpegError err;
    // The handlers go in before jpeg_create_decompress(), since that call can already fail.
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegSilence;
    err.mgr.output_message = jpegNoMessage;
    std::vector<uint8_t> rgba;  // declared before setjmp so the jump leaves it valid
    int w = 0, h = 0;
    // Returns 0 when first reached and 1 when a later jpeglib call fails and jumps back here.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    // jpeglib reads from this memory without copying it, so the bytes must stay in place until
    // decoding ends.
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // The header's size, before the decoder allocates anything for the pixels.
    if (!DecodeLimits::current().allowsFrame(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // Must be set between reading the header and starting. libjpeg-turbo fills the alpha with 255,
    // so premultiplying changes nothing.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    w = int(info.output_width);
    h = int(info.output_height);
    if (w <= 0 || h <= 0 || w > DecodeLimits::kMaxSide || h > DecodeLimits::kMaxSide) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    rgba.resize(size_t(w) * h * 4);
    // The library advances output_scanline itself, so the row address follows it rather than a
    // separate counter.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgba.data() + size_t(info.output_scanline) * w * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    cairo_surface_t* s = surfaceFromRGBA(rgba.data(), w, h, size_t(w) * 4);
    return s ? Image::fromSurface(s, scale) : nullptr;
}

// Reads the records one by one (rather than the whole file at once), so that each frame's
// declared size is checked against the limits before its pixels are allocated.
ImagePtr ImageCodec::decodeGIF(const fnd::Data& bytes, double scale) { return decodeGIFFrames(bytes, scale, nullptr); }

// A read error at any record gives null, not the frames decoded so far. If given, delays gets one
// entry per frame, and may be partly filled when the result is null.
ImagePtr ImageCodec::decodeGIFFrames(const fnd::Data& bytes, double scale, std::vector<GifFrameDelay>* delays) {
    GifReader reader{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, gifRead, &error);
    if (!gif) return nullptr;
    // Closes the handle on every return below.
    std::unique_ptr<GifFileType, void (*)(GifFileType*)> closer(gif, [](GifFileType* g) {
        int ignored = 0;
        DGifCloseFile(g, &ignored);
    });
    const auto limits = DecodeLimits::current();
    const int w = gif->SWidth, h = gif->SHeight;
    if (!limits.allowsFrame(w, h)) return nullptr;
    std::vector<uint8_t> canvas, previous;
    std::vector<ImagePtr> frames;
    std::vector<double> durations;
    uint64_t totalPixels = 0;
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    bool hasGcb = false;
    if (delays) delays->clear();
    for (bool done = false; !done;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return nullptr;
        if (type == TERMINATE_RECORD_TYPE) {
            done = true;
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) return nullptr;
            // The first byte of a block is its length, with the data after it; a graphics control
            // block needs 4 bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                hasGcb = DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK;
            // The remaining sub-blocks must be read through to the null at the end, or the next
            // record would start in the middle of this one.
            while (block)
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) return nullptr;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) != GIF_OK) return nullptr;
            const GifImageDesc d = gif->Image;
            // Counts the full canvas even for a small patch, since every frame is stored at canvas
            // size. With the default total, a 1000x1000 GIF is refused at its 34th frame.
            totalPixels += uint64_t(w) * uint64_t(h);
            if (!limits.allowsFrame(d.Width, d.Height) || totalPixels > limits.maxTotalPixels) return nullptr;
            std::vector<GifPixelType> raster(size_t(d.Width) * size_t(d.Height));
            if (d.Interlace) {
                // Interlaced rows arrive in four passes: with a height of 8 the order is 0, 4, 2,
                // 6, 1, 3, 5, 7.
                static const int offsets[] = {0, 4, 2, 1}, jumps[] = {8, 8, 4, 2};
                for (int pass = 0; pass < 4; ++pass)
                    for (int y = offsets[pass]; y < d.Height; y += jumps[pass])
                        if (DGifGetLine(gif, &raster[size_t(y) * d.Width], d.Width) != GIF_OK) return nullptr;
            } else if (DGifGetLine(gif, raster.data(), int(raster.size())) != GIF_OK) {
                return nullptr;
            }
            if (canvas.empty()) canvas.assign(size_t(w) * h * 4, 0);
            // A frame's own colour map wins over the shared one. With neither, nothing is drawn
            // and the canvas is emitted as it stands.
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            // The copy must be taken before this frame is drawn, because it is what the canvas
            // goes back to afterwards.
            if (gcb.DisposalMode == DISPOSE_PREVIOUS) previous = canvas;
            for (int y = 0; y < d.Height && map; ++y) {
                int cy = d.Top + y;
                // A frame may reach beyond the canvas; the rows and columns outside it are
                // skipped.
                if (cy < 0 || cy >= h) continue;
                for (int x = 0; x < d.Width; ++x) {
                    int cx = d.Left + x;
                    if (cx < 0 || cx >= w) continue;
                    int index = raster[size_t(y) * d.Width + x];
                    // A transparent pixel leaves what earlier frames drew there, and an index
                    // beyond the palette is skipped rather than looked up.
                    if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
                    const GifColorType& c = map->Colors[index];
                    uint8_t* o = &canvas[(size_t(cy) * w + cx) * 4];
                    o[0] = c.Red;
                    o[1] = c.Green;
                    o[2] = c.Blue;
                    o[3] = 255;
                }
            }
            cairo_surface_t* s = surfaceFromRGBA(canvas.data(), w, h, size_t(w) * 4);
            if (!s) return nullptr;
            frames.push_back(Image::fromSurface(s, scale));
            // Delays are in hundredths of a second: 2 gives 0.02, while 0 and 1 give 0.1.
            durations.push_back(gcb.DelayTime > 1 ? gcb.DelayTime / 100.0 : 0.1);
            // Tells a frame with no control block (nullopt) from one that declares a delay of 0.
            if (delays) delays->push_back(hasGcb ? std::optional<int>(gcb.DelayTime) : std::nullopt);
            hasGcb = false;
            // Disposal comes after the frame's surface is made, so it affects only the frames that
            // follow. Here the frame's own area, cut to the canvas, becomes transparent.
            if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
                for (int y = std::max(0, d.Top); y < std::min(h, d.Top + d.Height); ++y)
                    for (int x = std::max(0, d.Left); x < std::min(w, d.Left + d.Width); ++x)
                        std::memset(&canvas[(size_t(y) * w + x) * 4], 0, 4);
            } else if (gcb.DisposalMode == DISPOSE_PREVIOUS && !previous.empty()) {
                canvas = previous;
            }
            // A control block applies to one image only; without the reset the next frame would
            // inherit its delay, transparency and disposal.
            gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        }
    }
    if (frames.empty()) return nullptr;
    // A single frame is returned as a still picture, without a duration.
    if (frames.size() == 1) return frames.front();
    double total = 0;
    for (double d : durations) total += d;
    // The copy shows the first frame. Its private fields are set directly because the frames may
    // differ in duration, which Image::animated() would even out.
    auto image = std::make_shared<Image>(*frames.front());
    image->frames_ = frames;
    image->frameDurations_ = durations;
    image->duration_ = total;
    return image;
}

std::optional<fnd::Data> ImageCodec::encodePNG(const Image& image) {
    cairo_surface_t* s = image.surface();
    if (!s) return std::nullopt;
    // PNG stores straight colours, so the premultiplication is undone here.
    std::vector<uint8_t> rgba = rgbaFromSurface(s, false);
    png_image out;
    std::memset(&out, 0, sizeof out);
    out.version = PNG_IMAGE_VERSION;
    out.width = png_uint_32(cairo_image_surface_get_width(s));
    out.height = png_uint_32(cairo_image_surface_get_height(s));
    out.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // A first pass that only measures. This is a macro that takes the addresses itself, so the
    // struct and the size are passed by name.
    if (!png_image_write_get_memory_size(out, size, 0, rgba.data(), 0, nullptr)) return std::nullopt;
    fnd::Data bytes(size);
    if (!png_image_write_to_memory(&out, bytes.data(), &size, 0, rgba.data(), 0, nullptr)) return std::nullopt;
    // The second pass reports how many bytes it really wrote.
    bytes.resize(size);
    return bytes;
}

std::optional<fnd::Data> ImageCodec::encodeJPEG(const Image& image, double quality) {
    cairo_surface_t* s = image.surface();
    if (!s) return std::nullopt;
    // JPEG has no alpha, so transparent parts come out black.
    std::vector<uint8_t> rgba = rgbaFromSurface(s, true);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    jpeg_compress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegSilence;
    err.mgr.output_message = jpegNoMessage;
    // With a null buffer jpeglib allocates and grows one by malloc, which is why free() releases
    // it on both ways out.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        free(buffer);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    // Chooses its defaults from in_color_space, so that must be set first, and the quality after
    // it.
    jpeg_set_defaults(&info);
    // 0.8 becomes 80, and 0 is raised to 1, the lowest quality jpeglib works with.
    int q = int(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    jpeg_set_quality(&info, std::max(1, q), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgba.data() + size_t(info.next_scanline) * w * 4;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and size are final only after jpeg_finish_compress(), so the copy waits for it.
    fnd::Data bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return bytes;
}

}  // namespace ui

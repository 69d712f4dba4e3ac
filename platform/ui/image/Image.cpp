/*
 * Loads, draws and derives bitmaps. Encoded bytes go to ImageCodec, while drawn results go through
 * draw(), which renders into a fresh surface and hands it to fromSurface(), where a shared pointer
 * takes over the cairo reference. Scaling, cropping and rounding draw this image into a new one;
 * resizable(), animated() and decoded() copy the object and share its surface. Because surfaces
 * are shared this way, blurred() works on a copy of the pixels. Named images are kept in one cache
 * behind a mutex.
 */
#include "platform/ui/image/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/ImageCodec.h"
#include "platform/ui/image/ImageEffects.h"

namespace ui {

namespace {

// Bundle images load once; the cache goes with the other shared instances.
struct NamedImageCache {
    std::mutex mutex;
    std::map<std::string, ImagePtr> images;
};

// Splits at the last dot and writes the outputs only on success. The extension keeps its dot and
// its case: "a.b.PNG" gives "a.b" and ".PNG". A leading dot or an unlisted extension counts as no
// extension.
bool hasExtension(const std::string& name, std::string& base, std::string& ext) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string e = name.substr(dot + 1);
    for (auto& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (e != "png" && e != "jpg" && e != "jpeg" && e != "gif") return false;
    base = name.substr(0, dot);
    ext = name.substr(dot);
    return true;
}

// The resource folder itself wins over its images/ folder; an empty string means neither holds the
// file.
std::string findResource(const std::string& file) {
    std::string dir = fnd::paths::resourceDir();
    for (const std::string& candidate : {fnd::paths::join(dir, file), fnd::paths::join(fnd::paths::join(dir, "images"), file)})
        if (fnd::paths::fileExists(candidate)) return candidate;
    return {};
}

// Takes over the caller's reference without adding one, so the caller must not destroy the surface
// afterwards.
std::shared_ptr<cairo_surface_t> adopt(cairo_surface_t* s) {
    return std::shared_ptr<cairo_surface_t>(s, [](cairo_surface_t* p) { cairo_surface_destroy(p); });
}

}  // namespace

Image::Image(std::shared_ptr<cairo_surface_t> surface, double scale)
    : surface_(std::move(surface)), scale_(scale > 0 ? scale : 1) {}

ImagePtr Image::named(const std::string& name) {
    // The name is joined into a path below, so one containing ".." is refused, even "a..b".
    if (name.empty() || name.find("..") != std::string::npos) return nullptr;
    auto cache = fnd::Singletons::shared<NamedImageCache>();
    {
        // The lock covers only the lookup, so a slow load doesn't hold up other names. Two threads
        // may load the same name at once; the later store then replaces the earlier one.
        std::lock_guard lock(cache->mutex);
        auto it = cache->images.find(name);
        if (it != cache->images.end()) return it->second;
    }
    std::vector<std::pair<std::string, double>> candidates;
    std::string base, ext;
    if (hasExtension(name, base, ext)) {
        candidates = {{base + "@2x" + ext, 2}, {name, 1}};
    } else {
        for (const char* e : {".png", ".jpg", ".jpeg"}) {
            candidates.push_back({name + "@2x" + e, 2});
            candidates.push_back({name + e, 1});
        }
        // The bare name comes last, for files with no listed extension. Decoding goes by content,
        // so it still works.
        candidates.push_back({name, 1});
    }
    ImagePtr image;
    for (const auto& [file, scale] : candidates) {
        std::string path = findResource(file);
        if (path.empty()) continue;
        auto bytes = fnd::paths::readFile(path);
        if (bytes) image = fromData(*bytes, scale);
        // A file that exists but doesn't decode leaves image null, and the next candidate gets its
        // turn.
        if (image) break;
    }
    // Failures aren't cached: a missing name searches the disk again on the next call.
    if (!image) return nullptr;
    std::lock_guard lock(cache->mutex);
    cache->images[name] = image;
    return image;
}

ImagePtr Image::fromFile(const std::string& path) {
    auto bytes = fnd::paths::readFile(path);
    if (!bytes) return nullptr;
    double scale = path.find("@2x.") != std::string::npos ? 2 : 1;
    return fromData(*bytes, scale);
}

ImagePtr Image::fromData(const fnd::Data& bytes, double scale) { return ImageCodec::decode(bytes, scale); }

ImagePtr Image::animated(std::vector<ImagePtr> frames, double duration) {
    // Null frames go first so that they take no share of the time: three frames with one null and
    // a duration of 1 give two frames of 0.5 each.
    frames.erase(std::remove(frames.begin(), frames.end(), nullptr), frames.end());
    if (frames.empty()) return nullptr;
    auto image = std::make_shared<Image>(*frames.front());
    // The count has to be read before the move on the next line empties the vector.
    image->frameDurations_.assign(frames.size(), duration / double(frames.size()));
    image->frames_ = std::move(frames);
    image->duration_ = duration;
    return image;
}

// Ownership passes in on failure too: a surface in an error state or of another type is destroyed
// here.
ImagePtr Image::fromSurface(cairo_surface_t* surface, double scale) {
    if (!surface) return nullptr;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_shared<Image>(adopt(surface), scale);
}

ImagePtr Image::draw(Size size, double scale, const std::function<void(GraphicsContext&)>& draw, bool opaque) {
    if (scale <= 0) scale = 1;
    // The 1e-9 keeps rounding noise from adding a pixel: a product of 30.0000000000004 gives 30,
    // not 31. Even an empty size gets one pixel.
    int w = std::max(1, int(std::ceil(size.width * scale - 1e-9)));
    int h = std::max(1, int(std::ceil(size.height * scale - 1e-9)));
    cairo_surface_t* s = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
    // Cairo reports failure through an error surface rather than null, and that object is
    // destroyed like any other.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    {
        cairo_t* cr = cairo_create(s);
        cairo_scale(cr, scale, scale);
        {
            // The inner scope ends the context before the cairo_t it draws with is destroyed.
            GraphicsContext ctx(cr, scale);
            if (draw) draw(ctx);
        }
        cairo_destroy(cr);
    }
    cairo_surface_flush(s);
    return fromSurface(s, scale);
}

ImagePtr Image::filled(Size size, double scale, const Color& color) {
    return draw(size, scale, [&](GraphicsContext& g) {
        g.setFillColor(color);
        g.fillRect(Rect(0, 0, size.width, size.height));
    });
}

int Image::pixelWidth() const { return surface_ ? cairo_image_surface_get_width(surface_.get()) : 0; }
int Image::pixelHeight() const { return surface_ ? cairo_image_surface_get_height(surface_.get()) : 0; }
Size Image::size() const { return Size{pixelWidth() / scale_, pixelHeight() / scale_}; }

std::optional<fnd::Data> Image::pngData() const { return ImageCodec::encodePNG(*this); }
std::optional<fnd::Data> Image::jpegData(double quality) const { return ImageCodec::encodeJPEG(*this, quality); }

bool Image::writePNG(const std::string& path) const {
    auto bytes = pngData();
    // An empty result from the write means success; a value means it failed.
    return bytes && !fnd::paths::writeFileAtomically(path, *bytes).has_value();
}

ImagePtr Image::resizable(const EdgeInsets& capInsets, ImageResizingMode mode) const {
    // The copy shares the surface, so only the resizing attributes differ and this image stays as
    // it was.
    auto image = std::make_shared<Image>(*this);
    image->resizable_ = true;
    image->capInsets_ = capInsets;
    image->resizingMode_ = mode;
    return image;
}

ImagePtr Image::stretchable(int leftCapWidth, int topCapHeight) const {
    // The middle is one point wide and high, like the old stretchable API.
    Size s = size();
    // A width of 21 with a left cap of 10 leaves a right cap of 10. A cap of 0 gives no cap on the
    // far side either, so that whole axis stretches.
    double right = leftCapWidth > 0 ? std::max(0.0, s.width - leftCapWidth - 1) : 0;
    double bottom = topCapHeight > 0 ? std::max(0.0, s.height - topCapHeight - 1) : 0;
    return resizable(EdgeInsets{double(topCapHeight), double(leftCapWidth), bottom, right});
}

// Like the other drawn results, this is a plain image: it keeps the scale but not the caps or the
// animation frames.
ImagePtr Image::scaledTo(Size size) const {
    return draw(size, scale_, [&](GraphicsContext& g) { g.drawImage(*this, Rect(0, 0, size.width, size.height)); });
}

ImagePtr Image::scaledToFill(Size target) const {
    Size s = size();
    if (s.width <= 0 || s.height <= 0) return nullptr;
    // The larger factor covers the target: 100x50 into 60x60 takes 1.2, is drawn 120x60 at x = -30
    // and loses 30 points on both sides.
    double f = std::max(target.width / s.width, target.height / s.height);
    Size drawn{s.width * f, s.height * f};
    return draw(target, scale_, [&](GraphicsContext& g) {
        g.drawImage(*this, Rect((target.width - drawn.width) / 2, (target.height - drawn.height) / 2, drawn.width, drawn.height));
    });
}

ImagePtr Image::scaledToFit(Size target) const {
    Size s = size();
    if (s.width <= 0 || s.height <= 0) return nullptr;
    // The smaller factor fits both sides, and the bitmap gets the drawn size without margins:
    // 100x50 into 60x60 gives 60x30. Smaller pictures are enlarged: 40x20 also gives 60x30.
    double f = std::min(target.width / s.width, target.height / s.height);
    Size drawn{s.width * f, s.height * f};
    return draw(drawn, scale_, [&](GraphicsContext& g) { g.drawImage(*this, Rect(0, 0, drawn.width, drawn.height)); });
}

ImagePtr Image::cropped(const Rect& r) const {
    // Parts of the rect outside the image are dropped; if nothing is left the result is null.
    Rect area = r.intersection(Rect(Point{}, size()));
    if (area.isEmpty()) return nullptr;
    return draw(area.size, scale_, [&](GraphicsContext& g) {
        Size s = size();
        // The whole image is drawn shifted, so that the area's corner lands on the origin and the
        // new bitmap's edges cut off the rest.
        g.drawImage(*this, Rect(-area.x(), -area.y(), s.width, s.height));
    });
}

ImagePtr Image::withRoundedCorners(double radius) const {
    Size s = size();
    return draw(s, scale_, [&](GraphicsContext& g) {
        g.clipToPath(BezierPath::roundedRect(Rect(Point{}, s), radius));
        g.drawImage(*this, Rect(Point{}, s));
    });
}

ImagePtr Image::blurred(double radius, std::optional<Color> tint) const {
    if (!surface_) return nullptr;
    cairo_surface_t* copy = effects::copySurface(surface_.get());
    if (!copy) return nullptr;
    // The radius is in points and the blur works in pixels: 5 at scale 2 becomes 10.
    effects::blur(copy, radius * scale_);
    if (tint && !tint->isClear()) {
        cairo_t* cr = cairo_create(copy);
        // ATOP keeps the alpha of the copy, so the tint doesn't fill transparent parts.
        cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
        cairo_set_source_rgba(cr, tint->r, tint->g, tint->b, tint->a);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return fromSurface(copy, scale_);
}

ImagePtr Image::decoded() const { return std::make_shared<Image>(*this); }

Color Image::colorAt(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clear();
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(surface_.get());
    const uint8_t* data = cairo_image_surface_get_data(surface_.get());
    int stride = cairo_image_surface_get_stride(surface_.get());
    uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
    bool opaque = cairo_image_surface_get_format(surface_.get()) == CAIRO_FORMAT_RGB24;
    // The top byte of an RGB24 pixel is undefined, so it can't serve as alpha.
    double a = opaque ? 1.0 : (p >> 24) / 255.0;
    if (a <= 0) return Color::clear();
    // Undoes the premultiplication: a stored 64 under alpha 128 gives 0.5. The cap holds a channel
    // larger than its alpha at 1.
    auto ch = [&](int shift) { return std::min(1.0, ((p >> shift) & 0xff) / 255.0 / a); };
    return Color{ch(16), ch(8), ch(0), a};
}

}  // namespace ui

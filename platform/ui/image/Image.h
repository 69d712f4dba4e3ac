#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/graphics/Color.h"

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class GraphicsContext;
class Image;
using ImagePtr = std::shared_ptr<const Image>;

enum class ImageResizingMode { Stretch, Tile };

// An immutable bitmap (premultiplied ARGB, 32 bits a pixel) with a scale: its size in points
// is its pixel size divided by the scale. Images are shared between threads freely.
// An animated image is a list of frames with a total duration; it shows its first frame.
class Image {
public:
    // Bundle images from the resources folder (and its images/ folder). "name" alone tries
    // name@2x.png, name.png, name@2x.jpg, name.jpg, name.jpeg; a name with an extension
    // tries its @2x variant, then the name as it is. Missing → nullptr.
    static ImagePtr named(const std::string& name);
    static ImagePtr fromFile(const std::string& path);
    // PNG, JPEG or GIF (animated when it has several frames); anything else → nullptr.
    static ImagePtr fromData(const fnd::Data& bytes, double scale = 1);
    static ImagePtr animated(std::vector<ImagePtr> frames, double duration);
    // Takes ownership of an ARGB32 image surface.
    static ImagePtr fromSurface(cairo_surface_t* surface, double scale);
    // A new bitmap of `size` points at `scale`, drawn by `draw` (any thread).
    static ImagePtr draw(Size size, double scale, const std::function<void(GraphicsContext&)>& draw, bool opaque = false);
    static ImagePtr filled(Size size, double scale, const Color& color);

    Size size() const;
    double scale() const { return scale_; }
    int pixelWidth() const;
    int pixelHeight() const;
    cairo_surface_t* surface() const { return surface_.get(); }

    // Encodings; nullopt if the encoder fails. quality 0…1.
    std::optional<fnd::Data> pngData() const;
    std::optional<fnd::Data> jpegData(double quality) const;
    bool writePNG(const std::string& path) const;

    // Animation
    bool isAnimated() const { return frames_.size() > 1; }
    const std::vector<ImagePtr>& frames() const { return frames_; }
    double duration() const { return duration_; }
    const std::vector<double>& frameDurations() const { return frameDurations_; }

    // Resizable: the caps keep their size when drawn larger; the middle stretches or tiles.
    ImagePtr resizable(const EdgeInsets& capInsets, ImageResizingMode mode = ImageResizingMode::Stretch) const;
    ImagePtr stretchable(int leftCapWidth, int topCapHeight) const;
    bool isResizable() const { return resizable_; }
    const EdgeInsets& capInsets() const { return capInsets_; }
    ImageResizingMode resizingMode() const { return resizingMode_; }

    // New images
    ImagePtr scaledToFill(Size size) const;  // aspect fill, centred crop
    ImagePtr scaledToFit(Size size) const;   // aspect fit inside size (result smaller or equal)
    ImagePtr scaledTo(Size size) const;      // stretch
    ImagePtr cropped(const Rect& pointsRect) const;
    ImagePtr withRoundedCorners(double radius) const;
    ImagePtr blurred(double radius, std::optional<Color> tint = std::nullopt) const;
    ImagePtr decoded() const;  // bitmaps are always decoded; kept for callers that ask

    // Pixel access (pixels, unpremultiplied); clear outside the bitmap.
    Color colorAt(int x, int y) const;

    Image(std::shared_ptr<cairo_surface_t> surface, double scale);

private:
    std::shared_ptr<cairo_surface_t> surface_;
    double scale_ = 1;
    std::vector<ImagePtr> frames_;
    std::vector<double> frameDurations_;
    double duration_ = 0;
    bool resizable_ = false;
    EdgeInsets capInsets_;
    ImageResizingMode resizingMode_ = ImageResizingMode::Stretch;
    friend class ImageCodec;
};

}  // namespace ui

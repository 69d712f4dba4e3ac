#pragma once

#include <memory>
#include <string>

#include "platform/ui/image/Image.h"

namespace ui {

class GraphicsContext;
class View;
class Window;

// Paints view trees as they look now: presentation values of running animations, layer
// animations, transitions, hidden views, alpha, transforms, clipping with corner radius,
// borders, backgrounds, drawRect content (images, labels, custom views) and attached layers.
// Tests, the simulator and screenshots all use it.
class Renderer {
public:
    // The view's bounds at `scale` (0: the main screen's scale), the view at the origin.
    static ImagePtr render(View& view, double scale = 0);
    // Every visible window of the application, back to front, over the screen's bounds.
    static ImagePtr renderScreen(double scale = 0);
    // Paints `view` into a context whose user space is the view's superview's bounds space.
    static void paint(View& view, GraphicsContext& context);
    // Paints the view's own layer (background, content, layers, subviews, border) into a
    // context whose user space is the view's layer space (0,0 at the top-left of its bounds).
    static void paintContents(View& view, GraphicsContext& context);

    static bool writePNG(View& view, const std::string& path, double scale = 0);
};

}  // namespace ui

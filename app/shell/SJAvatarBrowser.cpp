/*
 * Zooms an avatar from its place on screen to the full width and back again. showImage records the
 * source frame in shared state, lays a second image view exactly over the avatar and grows it
 * while the black backdrop fades in. A tap on the backdrop calls hideImage, which finds that image
 * view by its tag, shrinks it to the recorded frame and removes the backdrop when the animation
 * ends.
 */
#include "app/shell/SJAvatarBrowser.h"

#include "platform/foundation/Singletons.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/touch/TapGestureRecognizer.h"
#include "platform/ui/view/Window.h"

namespace {

// One shared instance serves every zoom, and each showImage overwrites it. hideImage receives only
// the recogniser, so it takes the return frame from here.
struct AvatarBrowserState {
    ui::Rect originFrame;
};

std::shared_ptr<AvatarBrowserState> state() { return fnd::Singletons::shared<AvatarBrowserState>(); }

}  // namespace

ui::Rect SJAvatarBrowser::originFrame() { return state()->originFrame; }

void SJAvatarBrowser::showImage(const std::shared_ptr<ui::ImageView>& avatarImageView) {
    if (!avatarImageView) return;
    auto image = avatarImageView->image();
    auto window = ui::Application::shared()->keyWindow();
    // The zoomed height divides by the picture's width.
    if (!image || image->size().width <= 0 || !window) return;

    const ui::Size screen = ui::Screen::mainScreen()->size();
    auto backdrop = std::make_shared<ui::View>(ui::Rect(0, 0, screen.width, screen.height));
    backdrop->setBackgroundColor(ui::Color::black());
    backdrop->setAlpha(0);

    // Window coordinates also suit the zoomed view, since its parent backdrop starts at the
    // window's origin.
    const ui::Rect origin = avatarImageView->convertRectToView(avatarImageView->bounds(), window);
    state()->originFrame = origin;

    auto zoomed = std::make_shared<ui::ImageView>(origin);
    zoomed->setImage(image);
    zoomed->setTag(kImageTag);
    backdrop->addSubview(zoomed);
    window->addSubview(backdrop);

    auto tap = std::make_shared<ui::TapGestureRecognizer>([](ui::GestureRecognizer& g) { hideImage(g); });
    backdrop->addGestureRecognizer(tap);

    // Keeps the picture's proportions: 200 by 100 on a 400 by 800 screen becomes 400 by 200 with y
    // at 300. A picture that comes out taller than the screen gets a negative y and overflows
    // equally above and below.
    const double height = image->size().height * screen.width / image->size().width;
    const double y = (screen.height - height) / 2;
    std::weak_ptr<ui::View> weakBackdrop = backdrop;
    std::weak_ptr<ui::ImageView> weakZoomed = zoomed;
    ui::View::animate(kDuration, [weakBackdrop, weakZoomed, screen, height, y] {
        if (auto z = weakZoomed.lock()) z->setFrame(ui::Rect(0, y, screen.width, height));
        if (auto b = weakBackdrop.lock()) b->setAlpha(1);
    });
}

void SJAvatarBrowser::hideImage(ui::GestureRecognizer& tap) {
    auto backdrop = tap.view();
    if (!backdrop) return;
    auto zoomed = backdrop->viewWithTag(kImageTag);
    const ui::Rect origin = state()->originFrame;
    std::weak_ptr<ui::View> weakBackdrop = backdrop;
    // The first block captures locals by reference, so it has to run before this method returns.
    // The completion outlives the call and therefore holds its own weak pointer.
    ui::View::animate(
        kDuration,
        [&] {
            if (zoomed) zoomed->setFrame(origin);
            backdrop->setAlpha(0);
        },
        [weakBackdrop](bool) {
            // Removing the backdrop any earlier would cut off the zoom-out, as the picture is its
            // subview.
            if (auto b = weakBackdrop.lock()) b->removeFromSuperview();
        });
}

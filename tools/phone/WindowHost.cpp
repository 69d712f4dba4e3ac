/*
 * Shows the app in an SDL window and feeds it mouse and keyboard input. Each pump() drains the SDL
 * events into handle(), runs due work on the main loop, and then paints if dirty_ is set and a
 * frame interval has passed. Events, loop work and running animations set dirty_; a frame that
 * comes too soon leaves it set for a later turn. A press stores the touch and its window, which
 * later moves and the release use.
 */
#include "tools/phone/WindowHost.h"

#include "tools/phone/BackgroundShade.h"

#include <SDL.h>
#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/device/ProximitySensor.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "platform/ui/widgets/ImageView.h"

namespace phone {

namespace {

// Real time for the frame cap, whatever clock the app runs on.
double realSeconds() {
    using namespace std::chrono;
    // Steady time has an arbitrary starting point, so only differences between two readings mean
    // anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Searches the view tree and stops at the first sign of change. A hidden view ends its branch, so
// animations beneath it cause no repaints.
bool changing(const ui::View& view) {
    if (view.isHidden()) return false;
    if (view.needsDisplay() || view.hasRunningAnimations() || view.activeTransition() ||
        !view.layer().animations().empty())
        return true;
    if (auto image = dynamic_cast<const ui::ImageView*>(&view); image && image->isAnimating()) return true;
    for (const auto& sub : view.subviews())
        if (changing(*sub)) return true;
    return false;
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::open(const std::string& title, int scale, std::string& error) {
    // Without a desktop session SDL may still find an off-screen or console driver; a window
    // nobody can see is no window. A driver asked for by name (SDL_VIDEODRIVER) is taken.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        error = "no DISPLAY or WAYLAND_DISPLAY";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // From here each early return destroys the host, and its destructor releases whatever was
    // already created. It is made after SDL_InitSubSystem succeeded, since the destructor undoes
    // that call as well.
    std::unique_ptr<WindowHost> host(new WindowHost());
    host->scale_ = scale;
    auto size = ui::Screen::mainScreen()->size();
    // The window is measured in pixels: a screen 400 points wide at scale 2 needs 800. toPoints()
    // does the reverse for the mouse.
    int w = static_cast<int>(size.width * scale);
    int h = static_cast<int>(size.height * scale);
    host->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    if (!host->window_) {
        error = SDL_GetError();
        return nullptr;
    }
    host->renderer_ = SDL_CreateRenderer(host->window_, -1, 0);
    // The first attempt leaves the choice of driver to SDL; software rendering is the fallback
    // where that fails.
    if (!host->renderer_) host->renderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_SOFTWARE);
    // ARGB8888 is the native-endian 32-bit layout of cairo's ARGB32 surfaces, so paint() can
    // upload a frame without converting it.
    if (host->renderer_)
        host->texture_ = SDL_CreateTexture(host->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!host->renderer_ || !host->texture_) {
        error = SDL_GetError();
        return nullptr;
    }
    // Makes SDL send SDL_TEXTINPUT events, from which handle() takes typed characters.
    SDL_StartTextInput();
    return host;
}

// Releases in the reverse order of creation, as the texture belongs to the renderer and the
// renderer to the window. The null checks cover a host that open() gave up on halfway.
WindowHost::~WindowHost() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// When there is no window to touch, nothing is stored, and the moves and release that follow do
// nothing.
void WindowHost::press(double x, double y) {
    auto app = ui::Application::shared();
    auto window = app->windowForPoint(x, y);
    if (!window) window = app->keyWindow();
    if (!window) return;
    touchWindow_ = window;
    touch_ = ui::TouchSimulator::touchDown(window, {x - window->frame().x(), y - window->frame().y()});
}

// Keeps to the window where the press began, even when the pointer is now over another one. The
// frame is read anew each time, so a window that moved still gets correct local points.
void WindowHost::move(double x, double y) {
    if (!touch_ || !touchWindow_) return;
    ui::TouchSimulator::touchMove(touchWindow_, touch_, {x - touchWindow_->frame().x(), y - touchWindow_->frame().y()});
}

void WindowHost::release(double x, double y) {
    if (!touch_ || !touchWindow_) return;
    // touchUp takes no position, so the touch is first moved to where the button came up.
    move(x, y);
    ui::TouchSimulator::touchUp(touchWindow_, touch_);
    touch_.reset();
    touchWindow_.reset();
}

void WindowHost::toggleBackground() {
    auto app = ui::Application::shared();
    if (app->applicationState() == ui::ApplicationState::Background) app->enterForeground();
    else app->enterBackground();
}

void WindowHost::screenshot() {
    // Renders the plain screen instead of using frame(), so the background shade is not in the
    // picture.
    auto image = ui::Renderer::renderScreen();
    std::string folder = screenshotFolder_.empty() ? std::string(".") : screenshotFolder_;
    std::string path;
    // Tries numbers until one is free: if screenshot-1.png and screenshot-2.png exist from an
    // earlier run, the first shot of this one is screenshot-3.png.
    do {
        path = fnd::paths::join(folder, "screenshot-" + std::to_string(++shots_) + ".png");
    } while (fnd::paths::fileExists(path));
    if (image && image->writePNG(path)) std::cout << "screenshot " << path << std::endl;
    else std::cerr << "cannot write " << path << std::endl;
}

void WindowHost::handle(const SDL_Event& e) {
    // Set for ignored events too. That costs at most an extra paint, and it covers window events
    // after which the contents must be drawn again.
    dirty_ = true;
    switch (e.type) {
    case SDL_QUIT:
        closed_ = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) press(toPoints(e.button.x), toPoints(e.button.y));
        break;
    case SDL_MOUSEMOTION:
        // Motion counts only while the button is down, as a finger has no hovering.
        if (touch_) move(toPoints(e.motion.x), toPoints(e.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) release(toPoints(e.button.x), toPoints(e.button.y));
        break;
    case SDL_TEXTINPUT:
        // Characters arrive here as UTF-8 with layout and shift already applied. The key cases
        // below handle Return and Backspace, which yield no text event, so nothing is typed twice.
        ui::KeyboardTester::type(e.text.text);
        break;
    case SDL_KEYDOWN:
        switch (e.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            ui::KeyboardTester::pressReturn();
            break;
        case SDLK_BACKSPACE:
            ui::KeyboardTester::deleteBackward();
            break;
        case SDLK_F8: {
            auto sensor = media::ProximitySensor::shared();
            sensor->setNear(!sensor->isNear());
            break;
        }
        case SDLK_F9:
            toggleBackground();
            break;
        case SDLK_F12:
            screenshot();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

bool WindowHost::screenChanging() const {
    for (const auto& window : ui::Application::shared()->windows())
        if (changing(*window)) return true;
    return false;
}

// Renders at scale_, so the picture has the pixel size of the texture made in open(); paint()
// depends on that match.
ui::ImagePtr WindowHost::frame() const {
    auto image = ui::Renderer::renderScreen(scale_);
    if (image && ui::Application::shared()->applicationState() == ui::ApplicationState::Background)
        return shadeForBackground(*image);
    return image;
}

void WindowHost::paint() {
    auto image = frame();
    if (!image) return;
    cairo_surface_t* surface = image->surface();
    // Cairo may hold back drawing, so it must be flushed before the pixels are read directly. Rows
    // can be padded, which is why cairo's own stride goes to SDL rather than width times four.
    cairo_surface_flush(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    SDL_UpdateTexture(texture_, nullptr, pixels, stride);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    ++frames_;
    lastPaint_ = realSeconds();
}

bool WindowHost::pump(double maxWait) {
    SDL_Event event;
    // Whole milliseconds, rounded down: half a frame gives 8. Anything below one millisecond gives
    // 0, and then events are only polled.
    int waitMs = static_cast<int>(maxWait * 1000);
    if (waitMs > 0 && SDL_WaitEventTimeout(&event, waitMs)) handle(event);
    while (SDL_PollEvent(&event)) handle(event);
    // Leaves before the main loop runs, so no more app work or painting happens in the turn that
    // closes the window.
    if (closed_) return false;

    // What is due on the main loop now (tasks, timers, work handed back from other threads).
    auto& loop = fnd::RunLoop::main();
    // Gives loop work about 8 ms a turn, so a steady stream of tasks cannot hold up input and
    // painting. The limit is checked after each runOnce(), so at least one pass is made; the rest
    // waits for the next turn.
    double until = realSeconds() + kFrameInterval / 2;
    while (loop.runOnce()) {
        dirty_ = true;
        if (realSeconds() > until) break;
    }
    // Walks the view tree only when nothing else has asked for a paint yet.
    if (!dirty_ && screenChanging()) dirty_ = true;
    // If this frame comes too early, dirty_ stays set and the change is painted in a later turn
    // instead of being lost.
    if (dirty_ && realSeconds() - lastPaint_ >= kFrameInterval) {
        dirty_ = false;
        paint();
    }
    return !closed_;
}

void WindowHost::run() {
    // With a paint pending the wait is half a frame, so it is not late by much; otherwise 10 ms,
    // so loop timers are still served without input. An event ends either wait early.
    while (pump(dirty_ ? kFrameInterval / 2 : 0.01)) {
    }
}

}  // namespace phone

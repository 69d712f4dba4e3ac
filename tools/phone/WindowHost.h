#pragma once

#include <memory>
#include <string>

#include "platform/ui/image/Image.h"
#include "platform/ui/touch/Touch.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace phone {

// The window mode: the screen in an SDL2 window, the mouse as one finger, the keyboard typing
// into the first responder, and keys for the phone's hardware. Paints only after something
// changed, at most 60 times a second.
class WindowHost {
public:
    static constexpr double kFrameInterval = 1.0 / 60;

    // Nothing (and why in `error`) when no display can be opened.
    static std::unique_ptr<WindowHost> open(const std::string& title, int scale, std::string& error);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Where F12 screenshots go.
    void setScreenshotFolder(std::string folder) { screenshotFolder_ = std::move(folder); }

    // One turn: waits up to `maxWait` seconds for input, hands it to the app, runs what is
    // due on the main loop and paints when needed. False once the window was closed.
    bool pump(double maxWait);
    // Until the window closes.
    void run();

    bool isClosed() const { return closed_; }
    int framesPainted() const { return frames_; }
    int scale() const { return scale_; }
    // Pixels of the window to points of the screen.
    double toPoints(int pixels) const { return static_cast<double>(pixels) / scale_; }
    void handle(const SDL_Event& event);
    // The picture the window shows now: the screen, dimmed with "后台" over it while the app
    // is in the background.
    ui::ImagePtr frame() const;

private:
    WindowHost() = default;
    void press(double x, double y);
    void move(double x, double y);
    void release(double x, double y);
    void toggleBackground();
    void screenshot();
    bool screenChanging() const;
    void paint();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int scale_ = 2;
    bool closed_ = false;
    bool dirty_ = true;
    double lastPaint_ = -1;
    int frames_ = 0;
    int shots_ = 0;
    std::string screenshotFolder_;
    std::shared_ptr<ui::Touch> touch_;
    std::shared_ptr<ui::Window> touchWindow_;
};

}  // namespace phone

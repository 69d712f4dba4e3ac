#pragma once

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/foundation/UrlSession.h"
#include "platform/ui/image/Image.h"

namespace testenv {

// A square PNG of one colour.
inline fnd::Data pngOf(ui::Color colour, double side = 8) {
    return *ui::Image::filled({side, side}, 1, colour)->pngData();
}

// Whether the picture's middle pixel is the colour.
inline bool isColour(const ui::ImagePtr& image, ui::Color colour) {
    if (!image) return false;
    ui::Color c = image->colorAt(image->pixelWidth() / 2, image->pixelHeight() / 2);
    return std::abs(c.r - colour.r) < 0.02 && std::abs(c.g - colour.g) < 0.02 && std::abs(c.b - colour.b) < 0.02;
}

// Pictures served in process under kBase: /red.png, /blue.png; /gone.png answers 404 with a
// picture body; /text answers 200 with text; /big.png is a blue picture padded 5000 bytes past
// its size; /slow.png (red) answers only once released; anything else answers 404. Release it
// before the test ends so that no downloader thread is left waiting. Another base (such as the
// backend's files folder) serves the same paths under it.
class PictureServer {
public:
    static constexpr const char* kBase = "https://img.test";

    static std::string url(const char* path) { return std::string(kBase) + path; }
    // The path under this server's own base.
    std::string at(const char* path) const { return base_ + path; }

    explicit PictureServer(std::string base = kBase) : base_(std::move(base)) {}

    void install() {
        fnd::UrlSession::shared()->registerHandler(base_, [this](const fnd::UrlRequest& r) {
            ++requests;
            fnd::UrlResponse response;
            response.status = 200;
            std::string path = r.url.substr(base_.size());
            if (path == "/slow.png") {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return released_; });
                response.body = pngOf(ui::Color::red());
            } else if (path == "/red.png") {
                response.body = pngOf(ui::Color::red());
            } else if (path == "/blue.png") {
                response.body = pngOf(ui::Color::blue());
            } else if (path == "/gone.png") {
                response.status = 404;
                response.body = pngOf(ui::Color::red());
            } else if (path == "/text") {
                response.body = {'h', 'i'};
            } else if (path == "/big.png") {
                response.body = pngOf(ui::Color::blue());
                response.body.resize(response.body.size() + 5000, 0);
            } else {
                response.status = 404;
            }
            return std::pair<std::optional<fnd::UrlResponse>, fnd::MaybeError>{std::move(response), std::nullopt};
        });
    }

    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

    std::atomic<int> requests{0};

private:
    std::string base_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
};

}  // namespace testenv

#include "app/chatkit/XHRemoteImage.h"

#include <map>
#include <mutex>
#include <vector>

#include "app/chatkit/XHCacheManager.h"
#include "app/chatkit/XHImageUtility.h"
#include "app/chatkit/XHMessageAvatorFactory.h"
#include "app/service/chat/CDFileUrls.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/UrlSession.h"
#include "platform/ui/control/ActivityIndicatorView.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/widgets/ImageView.h"

namespace {

constexpr const char* kStateKey = "XHURLDownloadLoadingStateKey";

// What a view carries besides its picture; read and changed on the main thread only.
struct ViewState {
    std::optional<std::string> url;
    int64_t loadingState = XHRemoteImage::kNoURL;
    ui::ViewPtr loadingView;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicatorView;
    int64_t messageAvatorType = 0;
};

// One view (or caller) waiting for a URL's download.
struct Waiter {
    std::weak_ptr<ui::View> view;
    int64_t shape = 0;
    XHRemoteImage::Completion completion;
};

// The one cache queue and the download queue of the process, the downloads under way (one per
// URL, however many views wait for it) and the URLs that failed lately, by the clock's time.
struct Queues {
    std::shared_ptr<fnd::DispatchQueue> caching = fnd::DispatchQueue::serial("caching image and data");
    std::shared_ptr<fnd::OperationQueue> download = std::make_shared<fnd::OperationQueue>(3);
    std::mutex mutex;
    std::map<std::string, std::vector<Waiter>> inFlight;
    std::map<std::string, double> failedAt;
};

std::shared_ptr<Queues> queues() { return fnd::Singletons::shared<Queues>(); }

ViewState* stateOf(const ui::ViewPtr& view) {
    if (!view) return nullptr;
    return view->attached<ViewState>(kStateKey).get();
}

ViewState& ensureState(const ui::ViewPtr& view) {
    if (auto* s = stateOf(view)) return *s;
    auto s = std::make_shared<ViewState>();
    view->setAttachedObject(kStateKey, s);
    return *s;
}

size_t maxBodyBytes() {
    double configured = fnd::Settings::shared()->getDouble("remote_image_max_bytes",
                                                           static_cast<double>(XHRemoteImage::kDefaultMaxBytes));
    return configured >= 1 ? static_cast<size_t>(configured) : XHRemoteImage::kDefaultMaxBytes;
}

double failureMemorySeconds() {
    double configured = fnd::Settings::shared()->getDouble("remote_image_failure_seconds", XHRemoteImage::kFailureMemory);
    return configured >= 0 ? configured : XHRemoteImage::kFailureMemory;
}

ui::ImagePtr shaped(ui::ImagePtr image, int64_t type) {
    return type != 0 ? XHMessageAvatorFactory::avatarImageNamed(image, type) : image;
}

// On the main thread: the result for `url`, applied only while the view still shows that URL.
void finish(const std::weak_ptr<ui::View>& weak, const std::string& url, ui::ImagePtr image, bool failed) {
    fnd::DispatchQueue::main()->async([weak, url, image = std::move(image), failed] {
        auto view = weak.lock();
        auto* s = stateOf(view);
        if (!s || s->url != url) return;
        if (!failed) XHRemoteImage::setupImage(view, image);
        s->loadingState = failed ? XHRemoteImage::kFailed : XHRemoteImage::kLoaded;
        XHRemoteImage::hideLoadingView(view);
    });
}

fnd::Error loadError(int64_t code, const std::string& text) { return fnd::Error(code, XHRemoteImage::kErrorDomain, text); }

}  // namespace

bool XHRemoteImage::isLoadableURL(const std::string& url) {
    auto lower = [&](size_t n) {
        std::string s = url.substr(0, n);
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return (lower(7) == "http://" && url.size() > 7) || (lower(8) == "https://" && url.size() > 8);
}

std::optional<std::string> XHRemoteImage::url(const ui::ViewPtr& view) {
    auto* s = stateOf(view);
    return s ? s->url : std::nullopt;
}

int64_t XHRemoteImage::loadingState(const ui::ViewPtr& view) {
    auto* s = stateOf(view);
    return s ? s->loadingState : kNoURL;
}

int64_t XHRemoteImage::messageAvatorType(const ui::ViewPtr& view) {
    auto* s = stateOf(view);
    return s ? s->messageAvatorType : 0;
}

void XHRemoteImage::setMessageAvatorType(const ui::ViewPtr& view, int64_t type) {
    if (view) ensureState(view).messageAvatorType = type;
}

ui::ViewPtr XHRemoteImage::loadingView(const ui::ViewPtr& view) {
    auto* s = stateOf(view);
    return s ? s->loadingView : nullptr;
}

ui::ViewPtr XHRemoteImage::activityIndicatorView(const ui::ViewPtr& view) {
    auto* s = stateOf(view);
    return s ? s->activityIndicatorView : nullptr;
}

void XHRemoteImage::setUrl(const ui::ViewPtr& view, std::optional<std::string> url) {
    setImageUrl(view, std::move(url), false);
}

void XHRemoteImage::setImageUrl(const ui::ViewPtr& view, std::optional<std::string> url, bool autoLoading) {
    if (!view) return;
    ViewState& s = ensureState(view);
    if (!s.url || !url || *s.url != *url) {
        s.url = std::move(url);
        s.loadingState = s.url ? kURLSet : kNoURL;
    }
    if (autoLoading) load(view);
}

void XHRemoteImage::setupImage(const ui::ViewPtr& view, const ui::ImagePtr& image) {
    if (auto button = std::dynamic_pointer_cast<ui::Button>(view)) {
        button->setImage(image, ui::ControlState::Normal);
    } else if (auto imageView = std::dynamic_pointer_cast<ui::ImageView>(view)) {
        imageView->setImage(image);
    }
}

namespace {

void setupPlaceholder(const ui::ViewPtr& view, const ui::ImagePtr& placeholder, bool showIndicator) {
    if (placeholder) XHRemoteImage::setupImage(view, placeholder);
    if (!showIndicator) return;
    auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Gray);
    spinner->setFrame(ui::Rect(0, 0, 35, 35));
    ui::Rect b = view->bounds();
    spinner->setCenter({b.width() / 2, b.height() / 2});
    spinner->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    spinner->startAnimating();
    view->addSubview(spinner);
    ensureState(view).activityIndicatorView = spinner;  // an earlier one is forgotten, not removed
}

}  // namespace

void XHRemoteImage::setImageWithURL(const ui::ViewPtr& view, std::optional<std::string> url,
                                    ui::ImagePtr placeholder, bool showActivityIndicatorView) {
    if (!view) return;
    setupPlaceholder(view, placeholder, showActivityIndicatorView);
    setImageUrl(view, std::move(url), true);
}

void XHRemoteImage::setImageWithURL(const ui::ViewPtr& view, std::optional<std::string> url,
                                    ui::ImagePtr placeholder, bool showActivityIndicatorView, Completion completion) {
    if (!view) return;
    setupPlaceholder(view, placeholder, showActivityIndicatorView);
    setImageUrl(view, std::move(url), false);
    load(view, std::move(completion));
}

void XHRemoteImage::load(const ui::ViewPtr& view, Completion completion) {
    if (!view) return;
    ViewState& s = ensureState(view);
    auto q = queues();
    std::optional<std::string> url = s.url;

    // Nothing to load: the failure at once, with the loading view hidden. Pictures come from
    // the backend's file store only; a URL naming any other place is never asked for.
    if (!url || !isLoadableURL(*url) || !CDFileUrls::isBackendFileUrl(*url)) {
        s.loadingState = kFailed;
        hideLoadingView(view);
        if (completion) {
            fnd::Error error = !url                    ? loadError(fnd::url_error::kBadUrl, "no URL")
                               : !isLoadableURL(*url) ? loadError(fnd::url_error::kBadUrl, "only http and https pictures are loaded")
                                                      : loadError(fnd::url_error::kBadUrl, "not a file of the backend");
            q->caching->async([completion, url, error] { completion(nullptr, url, error); });
        }
        return;
    }

    s.loadingState = kLoading;
    showLoadingView(view);
    std::weak_ptr<ui::View> weak = view;
    std::string u = *url;
    int64_t shape = s.messageAvatorType;
    size_t cap = maxBodyBytes();
    q->caching->async([weak, u, shape, cap, completion, q] {
        auto cache = XHCacheManager::manager();
        if (auto image = cache->imageWithURL(u, true)) {
            image = shaped(image, shape);
            finish(weak, u, image, false);
            if (completion) completion(image, u, std::nullopt);
            return;
        }
        // A URL that failed lately fails again at once; one already on its way is waited for.
        {
            std::lock_guard lock(q->mutex);
            auto failed = q->failedAt.find(u);
            if (failed != q->failedAt.end() && fnd::Clock::shared().now() - failed->second < failureMemorySeconds()) {
                finish(weak, u, nullptr, true);
                if (completion) completion(nullptr, u, loadError(fnd::url_error::kBadResponse, "failed lately"));
                return;
            }
            auto& waiters = q->inFlight[u];
            waiters.push_back({weak, shape, completion});
            if (waiters.size() > 1) return;
        }
        q->download->addOperation([u, cap, q] {
            fnd::UrlRequest request;
            request.url = u;
            request.timeoutSeconds = kTimeout;
            request.maxBodyBytes = cap;
            auto [response, error] = fnd::UrlSession::shared()->sendBlocking(request);
            ui::ImagePtr image;
            if (!error && response && (response->status < 200 || response->status >= 300))
                error = loadError(response->status, "HTTP status " + std::to_string(response->status));
            if (!error && response) {
                image = XHImageUtility::fastImageWithData(response->body);
                if (!image) error = loadError(fnd::url_error::kBadResponse, "the answer is not a picture");
            }
            if (image) {
                // Only a picture is kept: the decoded picture in memory now (so a load that comes
                // after this download finds it), the bytes on disk from the cache queue.
                XHCacheManager::manager()->storeMemoryCacheWithImage(image, u);
                q->caching->async([bytes = std::move(response->body), u] { XHCacheManager::manager()->storeData(bytes, u, false); });
            }
            std::vector<Waiter> waiters;
            {
                std::lock_guard lock(q->mutex);
                waiters = std::move(q->inFlight[u]);
                q->inFlight.erase(u);
                if (error)
                    q->failedAt[u] = fnd::Clock::shared().now();
                else
                    q->failedAt.erase(u);
            }
            for (const auto& w : waiters) {
                ui::ImagePtr mine = image ? shaped(image, w.shape) : nullptr;
                finish(w.view, u, mine, error.has_value());
                if (w.completion) w.completion(mine, u, error);
            }
        });
    });
}

void XHRemoteImage::setLoadingView(const ui::ViewPtr& view, ui::ViewPtr loadingView) {
    if (!view) return;
    ViewState& s = ensureState(view);
    if (s.loadingView) s.loadingView->removeFromSuperview();
    s.loadingView = std::move(loadingView);
    if (!s.loadingView) return;
    ui::Rect f = view->frame();
    s.loadingView->setCenter({f.width() / 2, f.height() / 2});
    s.loadingView->setAlpha(0);
    view->addSubview(s.loadingView);
}

void XHRemoteImage::setDefaultLoadingView(const ui::ViewPtr& view) {
    if (!view) return;
    auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Gray);
    spinner->setFrame(view->frame());
    spinner->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    spinner->setBackgroundColor(ui::Color::white(0.9, 1.0));
    setLoadingView(view, spinner);
}

void XHRemoteImage::showLoadingView(const ui::ViewPtr& view) {
    std::weak_ptr<ui::View> weak = view;
    fnd::DispatchQueue::main()->async([weak] {
        auto* s = stateOf(weak.lock());
        if (!s || !s->loadingView) return;
        s->loadingView->setAlpha(1);
        if (auto spinner = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(s->loadingView)) spinner->startAnimating();
    });
}

void XHRemoteImage::hideLoadingView(const ui::ViewPtr& view) {
    std::weak_ptr<ui::View> weak = view;
    fnd::DispatchQueue::main()->async([weak] {
        auto* s = stateOf(weak.lock());
        if (!s) return;
        if (s->activityIndicatorView) {
            s->activityIndicatorView->stopAnimating();
            s->activityIndicatorView->removeFromSuperview();
            s->activityIndicatorView.reset();
        }
        if (!s->loadingView) return;
        std::weak_ptr<ui::View> loading = s->loadingView;
        ui::View::animate(0.3, [loading] {
            if (auto l = loading.lock()) l->setAlpha(0);
        }, [loading](bool) {
            if (auto spinner = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(loading.lock())) spinner->stopAnimating();
        });
    });
}

/*
 * Loads a picture from a URL into an image view or button and keeps the progress of that load in a
 * ViewState attached to the view itself. Giving a view a URL records it; load then checks the URL,
 * brings up the loading view and moves to the serial cache queue, which answers from the cache or
 * asks the fetcher. Both routes end in finish, which returns to the main thread and drops the
 * result if the view is gone or has another URL by then. The completion runs on the thread that
 * produced the answer, so it may run before the view has changed.
 */
#include "app/chatkit/XHRemoteImage.h"

#include "app/chatkit/XHCacheManager.h"
#include "app/chatkit/XHImageUtility.h"
#include "app/chatkit/XHMessageAvatorFactory.h"
#include "app/service/chat/CDFileUrls.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/UrlSession.h"
#include "platform/ui/control/ActivityIndicatorView.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/widgets/ImageView.h"

namespace {

constexpr const char* kStateKey = "XHURLDownloadLoadingStateKey";

// What a view carries besides its picture; read and changed on the main thread only.
struct ViewState {
    // Empty while the view has no URL; finish compares it with the URL it was started for, which
    // is how late results are told apart.
    std::optional<std::string> url;
    int64_t loadingState = XHRemoteImage::kNoURL;
    // Stays on the view between loads and is only faded in and out, whereas activityIndicatorView
    // below is made for one placeholder and removed when loading ends.
    ui::ViewPtr loadingView;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicatorView;
    int64_t messageAvatorType = 0;
};

// The one cache queue of the process.
struct Queues {
    std::shared_ptr<fnd::DispatchQueue> caching = fnd::DispatchQueue::serial("caching image and data");
};

std::shared_ptr<Queues> queues() { return fnd::Singletons::shared<Queues>(); }

// Null for a null view or one that never had state, so the getters can answer with defaults
// without attaching anything.
ViewState* stateOf(const ui::ViewPtr& view) {
    if (!view) return nullptr;
    return view->attached<ViewState>(kStateKey).get();
}

// The view must not be null here; callers check it first. The view owns the new state, so the
// reference is good only while the view lives.
ViewState& ensureState(const ui::ViewPtr& view) {
    if (auto* s = stateOf(view)) return *s;
    auto s = std::make_shared<ViewState>();
    view->setAttachedObject(kStateKey, s);
    return *s;
}

// Type 0 means no avatar shape and gives the picture back as it is.
ui::ImagePtr shaped(ui::ImagePtr image, int64_t type) {
    return type != 0 ? XHMessageAvatorFactory::avatarImageNamed(image, type) : image;
}

// On the main thread: the result for `url`, applied only while the view still shows that URL.
void finish(const std::weak_ptr<ui::View>& weak, const std::string& url, ui::ImagePtr image, bool failed) {
    fnd::DispatchQueue::main()->async([weak, url, image = std::move(image), failed] {
        // The weak reference lets a view go away during a download; stateOf then gets null and the
        // result is dropped. A view reused for another URL fails the comparison and keeps its
        // newer state.
        auto view = weak.lock();
        auto* s = stateOf(view);
        if (!s || s->url != url) return;
        // On failure the picture is left alone, so a placeholder stays visible.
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
    // Setting the same URL again keeps the current state, so a loaded view still reads as loaded.
    // A new URL, or none at all, starts the state over.
    if (!s.url || !url || *s.url != *url) {
        s.url = std::move(url);
        s.loadingState = s.url ? kURLSet : kNoURL;
    }
    // This runs even when the URL did not change, so it also serves to repeat a load.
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

// A null placeholder leaves the present picture in place. The spinner is centred from the bounds
// because it is a subview: in a 100 by 100 view its centre is (50, 50).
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
    // The placeholder goes up before the load; the result is applied in a later block on the main
    // queue and so replaces it.
    setupPlaceholder(view, placeholder, showActivityIndicatorView);
    setImageUrl(view, std::move(url), true);
}

void XHRemoteImage::setImageWithURL(const ui::ViewPtr& view, std::optional<std::string> url,
                                    ui::ImagePtr placeholder, bool showActivityIndicatorView, Completion completion) {
    if (!view) return;
    setupPlaceholder(view, placeholder, showActivityIndicatorView);
    // Automatic loading is off here because load is called next with the completion; otherwise the
    // view would load twice.
    setImageUrl(view, std::move(url), false);
    load(view, std::move(completion));
}

// Call on the main thread, since it reads and changes the view's state directly. The URL and
// avatar shape are taken as they are now; changing the shape later does not affect a load already
// under way.
void XHRemoteImage::load(const ui::ViewPtr& view, Completion completion) {
    if (!view) return;
    ViewState& s = ensureState(view);
    auto q = queues();
    std::optional<std::string> url = s.url;

    // Nothing to load: the failure at once, with the loading view hidden. Pictures come from
    // the backend's file store only (the fetcher's filter); a URL naming any other place is
    // never asked for.
    auto fetcher = CDFileUrls::fetcher();
    if (!url || !isLoadableURL(*url) || !fetcher->allows(*url)) {
        s.loadingState = kFailed;
        hideLoadingView(view);
        if (completion) {
            fnd::Error error = !url                    ? loadError(fnd::url_error::kBadUrl, "no URL")
                               : !isLoadableURL(*url) ? loadError(fnd::url_error::kBadUrl, "only http and https pictures are loaded")
                                                      : loadError(fnd::url_error::kBadUrl, "not a file of the backend");
            // Even this immediate failure is reported through the cache queue, so the completion
            // does not run inside the caller's own call to load.
            q->caching->async([completion, url, error] { completion(nullptr, url, error); });
        }
        return;
    }

    s.loadingState = kLoading;
    // Posted to the main queue before the cache work is queued, so the matching hide from finish
    // comes after it.
    showLoadingView(view);
    std::weak_ptr<ui::View> weak = view;
    std::string u = *url;
    int64_t shape = s.messageAvatorType;
    q->caching->async([weak, u, shape, completion, fetcher] {
        auto cache = XHCacheManager::manager();
        // A cache hit ends here without touching the network. The shape is applied after the read,
        // as the cached picture is shared by views with different shapes.
        if (auto image = cache->imageWithURL(u, true)) {
            image = shaped(image, shape);
            finish(weak, u, image, false);
            if (completion) completion(image, u, std::nullopt);
            return;
        }
        // One request however many views wait; a URL that failed lately fails again at once.
        fetcher->fetch({u, kinds::RemoteKind::Image}, [weak, u, shape, completion](const kinds::RemoteAnswer& answer,
                                                                                    fnd::MaybeError error) {
            ui::ImagePtr image = error ? nullptr : XHImageUtility::decode(answer.image);
            // The decoded picture in memory now, so that a load that comes after this one finds
            // it; its bytes are on disk already, in the cache's folder, where the fetcher kept
            // them before answering.
            if (image) XHCacheManager::manager()->storeMemoryCacheWithImage(image, u);
            ui::ImagePtr mine = image ? shaped(image, shape) : nullptr;
            finish(weak, u, mine, error.has_value());
            // Called whether or not the view still exists or still wants this URL.
            if (completion) completion(mine, u, error);
        });
    });
}

void XHRemoteImage::setLoadingView(const ui::ViewPtr& view, ui::ViewPtr loadingView) {
    if (!view) return;
    ViewState& s = ensureState(view);
    // The former loading view leaves the screen first, so at most one set through here is
    // attached. Passing null just removes it.
    if (s.loadingView) s.loadingView->removeFromSuperview();
    s.loadingView = std::move(loadingView);
    if (!s.loadingView) return;
    ui::Rect f = view->frame();
    // The centre is in the view's own coordinates, so only the frame's size is used: a 100 by 60
    // view gives (50, 30). It starts transparent and showLoadingView makes it visible.
    s.loadingView->setCenter({f.width() / 2, f.height() / 2});
    s.loadingView->setAlpha(0);
    view->addSubview(s.loadingView);
}

void XHRemoteImage::setDefaultLoadingView(const ui::ViewPtr& view) {
    if (!view) return;
    auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Gray);
    // Only the size of this frame matters in the end, as setLoadingView moves the centre to the
    // middle of the view.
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
        // Held weakly so that the animation does not keep alive a loading view that has been
        // replaced meanwhile.
        std::weak_ptr<ui::View> loading = s->loadingView;
        ui::View::animate(0.3, [loading] {
            if (auto l = loading.lock()) l->setAlpha(0);
        }, [loading](bool) {
            if (auto spinner = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(loading.lock())) spinner->stopAnimating();
        });
    });
}

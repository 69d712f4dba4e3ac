/*
 * Loads a picture for a view from the cache or through the remote fetcher, with a setter hiding
 * whether the view is an image view or a button. Each view carries its own load state, whose
 * generation number rises with each load or cancel. An answer hops to the main queue and is used
 * only if its generation is still the newest, so a reused row doesn't get an earlier row's
 * picture. The state has no lock, so loads and cancels belong on the main thread too.
 */
#include "platform/kinds/image/RemoteImageView.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/kinds/fetch/RemoteFetcher.h"
#include "platform/kinds/image/ImageCache.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/widgets/ImageView.h"

namespace kinds {

namespace {
constexpr const char* kStateKey = "kinds.remote-image";

// The newest request of one view, kept in the view's attached state.
struct LoadState {
    // Starts at 0 and is raised before use, so the first request has number 1.
    uint64_t generation = 0;
    std::string url;
    uint64_t download = 0;
};

using Setter = std::function<void(const std::shared_ptr<ui::View>&, ui::ImagePtr)>;

void load(const std::shared_ptr<ui::View>& view, const std::string& url, ui::ImagePtr placeholder,
          RemoteImageView::Completion completion, RemoteImageOptions options, Setter set) {
    if (!view) return;
    auto state = view->attached<LoadState>(kStateKey);
    if (!state) {
        state = std::make_shared<LoadState>();
        view->setAttachedObject(kStateKey, state);
    }
    // Cancelling saves work, but the generation is what keeps an old answer out, as that answer
    // may already be queued on the main queue.
    if (state->download) RemoteFetcher::shared()->cancel(state->download);
    state->download = 0;
    uint64_t generation = ++state->generation;
    state->url = url;

    if (url.empty()) {
        set(view, placeholder);
        if (completion) {
            // Here the completion runs after this call has returned, whereas a cache hit below
            // calls it before returning.
            fnd::DispatchQueue::main()->async([completion] {
                completion(nullptr, fnd::Error(fnd::url_error::kBadUrl, fnd::kUrlErrorDomain, "empty URL"));
            });
        }
        return;
    }
    auto cache = ImageCache::shared();
    if (auto cached = cache->imageFromCache(url)) {
        set(view, cached);
        // With a refresh wanted, the cached picture shows at once and the completion waits for the
        // fetch.
        if (!options.refreshCached) {
            if (completion) completion(cached, std::nullopt);
            return;
        }
    } else {
        set(view, placeholder);
    }

    // Held weakly, so a load on its way doesn't keep a discarded view alive.
    std::weak_ptr<ui::View> weak = view;
    RemoteRequest request{url, RemoteKind::Image, options.highPriority, options.refreshCached};
    state->download = RemoteFetcher::shared()->fetch(
        std::move(request), [weak, generation, url, completion, set, cache](const RemoteAnswer& answer, fnd::MaybeError error) {
            // The fetcher keeps the bytes on disk; the picture stays in memory for the next row.
            ui::ImagePtr image = error ? nullptr : answer.image;
            // Stored before the view is checked, so the picture is kept even if the view is gone
            // or has moved on.
            if (image) cache->storeInMemory(url, image);
            fnd::DispatchQueue::main()->async([weak, generation, image, error, completion, set] {
                auto view = weak.lock();
                if (!view) return;
                auto state = view->attached<LoadState>(kStateKey);
                if (!state || state->generation != generation) return;  // a newer request took over
                // The download is over, so a later load has nothing to cancel.
                state->download = 0;
                // On an error the view keeps what it shows, the placeholder or the cached picture.
                if (image && !error) set(view, image);
                if (completion) completion(error ? nullptr : image, error);
            });
        });
}
}  // namespace

void RemoteImageView::setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
                                      ui::ImagePtr placeholder, Completion completion, RemoteImageOptions options) {
    load(view, url, std::move(placeholder), std::move(completion), options,
         [](const std::shared_ptr<ui::View>& v, ui::ImagePtr image) {
             // The cast holds because load() passes the setter the same view it was given here.
             std::static_pointer_cast<ui::ImageView>(v)->setImage(std::move(image));
         });
}

void RemoteImageView::setImageWithURL(const std::shared_ptr<ui::Button>& button, const std::string& url,
                                      ui::ControlState state, ui::ImagePtr placeholder, Completion completion,
                                      RemoteImageOptions options) {
    // The load state belongs to the button, not to a control state: a load for one state takes
    // over from one still on its way for another.
    load(button, url, std::move(placeholder), std::move(completion), options,
         [state](const std::shared_ptr<ui::View>& v, ui::ImagePtr image) {
             std::static_pointer_cast<ui::Button>(v)->setImage(image, state);
         });
}

void RemoteImageView::cancelCurrentImageLoad(const std::shared_ptr<ui::View>& view) {
    if (!view) return;
    auto state = view->attached<LoadState>(kStateKey);
    if (!state) return;
    if (state->download) RemoteFetcher::shared()->cancel(state->download);
    state->download = 0;
    // Raising the number also drops an answer already queued, whose completion then doesn't run.
    // The URL stays, so imageURL() still answers it.
    ++state->generation;
}

std::optional<std::string> RemoteImageView::imageURL(const std::shared_ptr<ui::View>& view) {
    if (!view) return std::nullopt;
    auto state = view->attached<LoadState>(kStateKey);
    if (!state || state->url.empty()) return std::nullopt;
    return state->url;
}

}  // namespace kinds

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/view/View.h"

// Pictures that live at URLs, loaded into image views (their image) and buttons (their image
// for the normal state); any other view only goes through the states. Each view keeps its
// URL, loading state, loading view and avatar shape. Cache reads run on one serial queue,
// downloads go through the one remote fetcher (whose threads run their results), and every
// change to a view happens on the main thread; a result for a URL the view no longer shows
// leaves it alone.
//
// Only the backend's own file URLs are loaded (http or https), within the fetcher's cap for
// pictures and its time limit, and only a 2xx body that decodes as a picture is cached and
// shown; otherwise the placeholder stays and the state is the failure. A URL is asked for once
// at a time (every view waiting for it gets the one answer), and one that failed is not asked
// for again for a while (the fetcher's failure memory).
class XHRemoteImage {
public:
    enum LoadingState : int64_t {
        kNoURL = 0,
        kLoaded = 1,
        kURLSet = 2,
        kLoading = 3,
        kFailed = 4,
    };
    static constexpr const char* kErrorDomain = "XHRemoteImage";

    // Runs on a background queue (the cache queue or the fetcher's), never the main one.
    using Completion = std::function<void(ui::ImagePtr image, std::optional<std::string> url, fnd::MaybeError error)>;

    template <class V>
    static std::shared_ptr<V> imageViewWithURL(std::optional<std::string> url, bool autoLoading) {
        auto view = std::make_shared<V>();
        setImageUrl(view, std::move(url), autoLoading);
        return view;
    }
    template <class V>
    static std::shared_ptr<V> indicatorImageView() {
        auto view = std::make_shared<V>();
        setDefaultLoadingView(view);
        return view;
    }
    template <class V>
    static std::shared_ptr<V> indicatorImageViewWithURL(std::optional<std::string> url, bool autoLoading) {
        auto view = indicatorImageView<V>();
        setImageUrl(view, std::move(url), autoLoading);
        return view;
    }

    static std::optional<std::string> url(const ui::ViewPtr& view);
    static void setUrl(const ui::ViewPtr& view, std::optional<std::string> url);
    static void setImageUrl(const ui::ViewPtr& view, std::optional<std::string> url, bool autoLoading);
    static int64_t loadingState(const ui::ViewPtr& view);
    static int64_t messageAvatorType(const ui::ViewPtr& view);
    static void setMessageAvatorType(const ui::ViewPtr& view, int64_t type);
    static ui::ViewPtr loadingView(const ui::ViewPtr& view);
    static ui::ViewPtr activityIndicatorView(const ui::ViewPtr& view);

    static void setImageWithURL(const ui::ViewPtr& view, std::optional<std::string> url,
                                ui::ImagePtr placeholder = nullptr, bool showActivityIndicatorView = false);
    static void setImageWithURL(const ui::ViewPtr& view, std::optional<std::string> url, ui::ImagePtr placeholder,
                                bool showActivityIndicatorView, Completion completion);
    static void load(const ui::ViewPtr& view, Completion completion = nullptr);

    static void setLoadingView(const ui::ViewPtr& view, ui::ViewPtr loadingView);
    static void setDefaultLoadingView(const ui::ViewPtr& view);
    static void showLoadingView(const ui::ViewPtr& view);
    static void hideLoadingView(const ui::ViewPtr& view);

    // Shows a picture on the view: an image view's image, a button's normal image.
    static void setupImage(const ui::ViewPtr& view, const ui::ImagePtr& image);

    static bool isLoadableURL(const std::string& url);
};

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/ui/control/ControlEvent.h"
#include "platform/ui/image/Image.h"

namespace ui {
class Button;
class ImageView;
class View;
}  // namespace ui

namespace kinds {

struct RemoteImageOptions {
    bool highPriority = false;
    // Show a cached picture at once but download again all the same (the fresh one replaces it).
    bool refreshCached = false;
};

// Loads a picture at a URL into an image view or a button, through the shared cache and the
// one remote fetcher. A cached picture shows at once; otherwise the placeholder shows until the
// download succeeds (on failure it stays). Each view remembers its newest request: an older
// request that answers late neither touches the view nor calls its completion, so a reused
// cell never shows another row's picture. Completions run on the main thread.
class RemoteImageView {
public:
    using Completion = std::function<void(ui::ImagePtr image, fnd::MaybeError error)>;

    static void setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
                                ui::ImagePtr placeholder = nullptr, Completion completion = nullptr,
                                RemoteImageOptions options = {});
    static void setImageWithURL(const std::shared_ptr<ui::Button>& button, const std::string& url, ui::ControlState state,
                                ui::ImagePtr placeholder = nullptr, Completion completion = nullptr,
                                RemoteImageOptions options = {});
    // Forgets the view's pending request (its completion will not run).
    static void cancelCurrentImageLoad(const std::shared_ptr<ui::View>& view);
    // The URL of the view's newest request.
    static std::optional<std::string> imageURL(const std::shared_ptr<ui::View>& view);
};

}  // namespace kinds

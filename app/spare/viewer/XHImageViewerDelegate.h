#pragma once

#include <memory>

#include "platform/ui/widgets/ImageView.h"

class XHImageViewer;

// Optional: told before the viewer closes, with the image view on the current page.
class XHImageViewerDelegate {
public:
    virtual ~XHImageViewerDelegate() = default;
    virtual void imageViewerWillDismissWithSelectedView(XHImageViewer&, const std::shared_ptr<ui::ImageView>&) {}
};

#pragma once

#include <memory>

#include "app/chatkit/XHBaseViewController.h"
#include "app/chatkit/XHMessage.h"

namespace media {
class MoviePlayerController;
}
namespace ui {
class ImageView;
}

// A photo message's picture (the remote one when it has a URL) or a video message's movie,
// looping until the screen goes away. Other messages give an empty screen.
class XHDisplayMediaViewController : public XHBaseViewController {
public:
    static constexpr const char* kClassName = "XHDisplayMediaViewController";
    std::string className() const override { return kClassName; }

    ~XHDisplayMediaViewController() override;

    void viewWillDisappear(bool animated) override;

    const XHMessagePtr& message() const { return message_; }
    void setMessage(XHMessagePtr message);

    // Both made on first use and added to the view.
    std::shared_ptr<media::MoviePlayerController> moviePlayerController();
    std::shared_ptr<ui::ImageView> photoImageView();

private:
    XHMessagePtr message_;
    std::shared_ptr<media::MoviePlayerController> moviePlayerController_;
    std::weak_ptr<ui::ImageView> photoImageView_;
};

/*
 * Shows the photo or plays the movie of one message, chosen by its media type when the message is
 * set. Setting the message does the work: it sets the title, makes the matching view through its
 * accessor and fills it. Playback starts at that moment and is stopped when the screen is about to
 * disappear or the controller is destroyed.
 */
#include "app/chatkit/XHDisplayMediaViewController.h"

#include "app/chatkit/XHRemoteImage.h"
#include "platform/foundation/StringTable.h"
#include "platform/media/movie/MoviePlayerController.h"
#include "platform/ui/widgets/ImageView.h"

namespace {
constexpr const char* kStringTable = "ParlanceString";
}

XHDisplayMediaViewController::~XHDisplayMediaViewController() {
    if (moviePlayerController_) moviePlayerController_->stop();
    moviePlayerController_.reset();
}

void XHDisplayMediaViewController::setMessage(XHMessagePtr message) {
    message_ = std::move(message);
    // A null message is stored, but the title and the views stay as they were.
    if (!message_) return;
    switch (message_->messageMediaType()) {
        case XHMessageMediaTypeVideo: {
            setTitle(fnd::localizedString("Video", "Video", kStringTable));
            auto player = moviePlayerController();
            player->setContentURL(message_->videoPath());
            player->play();
            break;
        }
        case XHMessageMediaTypePhoto: {
            setTitle(fnd::localizedString("Photo", "Photo", kStringTable));
            auto photoView = photoImageView();
            photoView->setImage(message_->photo());
            if (!message_->thumbnailUrl().empty())
                XHRemoteImage::setImageWithURL(photoView, message_->thumbnailUrl(), ui::Image::named("placeholderImage"));
            break;
        }
        default:
            break;
    }
}

std::shared_ptr<media::MoviePlayerController> XHDisplayMediaViewController::moviePlayerController() {
    if (!moviePlayerController_) {
        // Only the player's view goes into the hierarchy, so the player itself is held by a strong
        // member; the image view below needs just a weak one, as its superview owns it.
        moviePlayerController_ = std::make_shared<media::MoviePlayerController>();
        moviePlayerController_->setRepeatMode(media::MovieRepeatMode::One);
        moviePlayerController_->setScalingMode(media::MovieScalingMode::AspectFill);
        auto root = view();
        moviePlayerController_->view()->setFrame(root->frame());
        root->addSubview(moviePlayerController_->view());
    }
    return moviePlayerController_;
}

std::shared_ptr<ui::ImageView> XHDisplayMediaViewController::photoImageView() {
    if (auto existing = photoImageView_.lock()) return existing;
    auto root = view();
    auto photoView = std::make_shared<ui::ImageView>(root->frame());
    photoView->setContentMode(ui::ContentMode::ScaleAspectFit);
    root->addSubview(photoView);
    photoImageView_ = photoView;
    return photoView;
}

void XHDisplayMediaViewController::viewWillDisappear(bool animated) {
    XHBaseViewController::viewWillDisappear(animated);
    // Tests the member instead of calling the accessor, which would make a player only to stop it.
    if (message_ && message_->messageMediaType() == XHMessageMediaTypeVideo && moviePlayerController_)
        moviePlayerController_->stop();
}

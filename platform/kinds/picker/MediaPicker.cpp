/*
 * Both start calls go through one routine that checks the source, sets up a platform picker and
 * presents it with this object as its delegate. The platform answers through one of the two
 * callbacks, which take over the self-reference, dismiss the picker and only then tell the
 * delegate. A non-empty picker_ also serves as the busy mark: a second start returns false until
 * close has emptied it.
 */
#include "platform/kinds/picker/MediaPicker.h"

#include <algorithm>

namespace kinds {

MediaPicker::MediaPicker(MediaPickerMediaType type, MediaPickerEditMode editMode) : type_(type), editMode_(editMode) {}

bool MediaPicker::startPhotoLibraryFromViewController(const std::shared_ptr<ui::ViewController>& controller) {
    return start(media::ImagePickerSourceType::PhotoLibrary, controller);
}

bool MediaPicker::startCameraFromViewController(const std::shared_ptr<ui::ViewController>& controller) {
    return start(media::ImagePickerSourceType::Camera, controller);
}

// The checks come before any member changes, so a false return leaves the object as it was and a
// later start can succeed.
bool MediaPicker::start(media::ImagePickerSourceType source, const std::shared_ptr<ui::ViewController>& controller) {
    if (!controller || picker_) return false;
    if (!media::ImagePickerController::isSourceTypeAvailable(source)) return false;
    auto self = weak_from_this().lock();
    if (!self) return false;  // only a shared picker can keep itself alive while shown
    auto available = media::ImagePickerController::availableMediaTypesForSourceType(source);
    std::vector<std::string> types{media::kMediaTypeImage};
    // Movies are requested only when the source lists them, so PhotoAndVideo comes down to photos
    // alone on a source without video.
    if (type_ == MediaPickerMediaType::PhotoAndVideo &&
        std::find(available.begin(), available.end(), media::kMediaTypeMovie) != available.end())
        types.push_back(media::kMediaTypeMovie);
    picker_ = std::make_shared<media::ImagePickerController>();
    picker_->setSourceType(source);
    picker_->setMediaTypes(types);
    picker_->setAllowsEditing(editMode_ != MediaPickerEditMode::None);
    picker_->setDelegate(std::static_pointer_cast<media::ImagePickerControllerDelegate>(self));
    // Keeps the object alive when the caller drops its own reference. Both callbacks must release
    // it, or the object would hold itself forever.
    selfWhileShown_ = self;
    controller->presentViewController(picker_, true);
    return true;
}

ui::ImagePtr MediaPicker::imageForEditMode(const media::PickedMediaInfo& info, MediaPickerEditMode mode) {
    if (mode == MediaPickerEditMode::None || !info.editedImage) return info.originalImage;
    if (mode == MediaPickerEditMode::Standard) return info.editedImage;
    ui::ImagePtr square = info.editedImage;
    ui::Size s = square->size();
    // A 400 by 300 picture gives side 300 and a crop at (50, 0); the rounding below then uses
    // radius 150, half the side, which makes a circle.
    if (s.width != s.height) {
        double side = std::min(s.width, s.height);
        square = square->cropped(ui::Rect((s.width - side) / 2, (s.height - side) / 2, side, side));
        if (!square) return nullptr;
    }
    return square->withRoundedCorners(square->size().width / 2);
}

void MediaPicker::close() {
    if (picker_) picker_->dismissViewControllerAnimated(true);
    picker_.reset();
}

void MediaPicker::didFinishPickingMediaWithInfo(media::ImagePickerController&, const media::PickedMediaInfo& info) {
    // The local takes over the self-reference, so the object lives until this method returns even
    // if nobody else holds it.
    auto keep = std::move(selfWhileShown_);
    // Closing before the delegate call empties picker_, so the delegate can start a new pick from
    // inside its callback.
    close();
    PickedMedia media;
    if (info.mediaType == media::kMediaTypeMovie) {
        media.type = PickedMedia::Type::Video;
        media.videoPath = info.mediaURL;
    } else {
        media.image = imageForEditMode(info, editMode_);
    }
    if (auto d = delegate_.lock()) d->mediaPickerDidFinish(*this, media);
}

void MediaPicker::imagePickerControllerDidCancel(media::ImagePickerController&) {
    auto keep = std::move(selfWhileShown_);
    close();
    if (auto d = delegate_.lock()) d->mediaPickerDidCancel(*this);
}

}  // namespace kinds

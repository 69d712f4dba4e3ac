#pragma once

#include <memory>

#include "platform/kinds/picker/MediaPickerDelegate.h"
#include "platform/media/picker/ImagePickerController.h"

namespace kinds {

enum class MediaPickerMediaType { Photo, PhotoAndVideo };
// None: the picture as taken; Standard: the square crop; Circular: the square crop cut to a circle.
enum class MediaPickerEditMode { None, Standard, Circular };

// Picks a photo (or a video) from the photo library or the camera through the platform's
// picker, presented modally. When the device lacks the source nothing opens and no callback
// comes. The picker keeps itself alive while it is on screen.
class MediaPicker : public media::ImagePickerControllerDelegate, public std::enable_shared_from_this<MediaPicker> {
public:
    MediaPicker(MediaPickerMediaType type = MediaPickerMediaType::Photo,
                MediaPickerEditMode editMode = MediaPickerEditMode::Standard);

    MediaPickerMediaType mediaType() const { return type_; }
    MediaPickerEditMode editMode() const { return editMode_; }
    void setDelegate(std::weak_ptr<MediaPickerDelegate> d) { delegate_ = std::move(d); }

    // False (and nothing shown) when the source is missing or no controller is given.
    bool startPhotoLibraryFromViewController(const std::shared_ptr<ui::ViewController>& controller);
    bool startCameraFromViewController(const std::shared_ptr<ui::ViewController>& controller);

    // The platform picker on screen (for tests and the simulator), else empty.
    std::shared_ptr<media::ImagePickerController> pickerController() const { return picker_; }

    void didFinishPickingMediaWithInfo(media::ImagePickerController& picker,
                                       const media::PickedMediaInfo& info) override;
    void imagePickerControllerDidCancel(media::ImagePickerController& picker) override;

    // The picture for an edit mode from what the platform picker gave.
    static ui::ImagePtr imageForEditMode(const media::PickedMediaInfo& info, MediaPickerEditMode mode);

private:
    bool start(media::ImagePickerSourceType source, const std::shared_ptr<ui::ViewController>& controller);
    void close();

    MediaPickerMediaType type_;
    MediaPickerEditMode editMode_;
    std::weak_ptr<MediaPickerDelegate> delegate_;
    std::shared_ptr<media::ImagePickerController> picker_;
    std::shared_ptr<MediaPicker> selfWhileShown_;
};

}  // namespace kinds

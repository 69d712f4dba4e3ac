/*
 * Presents a picker and keeps the caller's completion until the picker has been dismissed. A pick
 * reaches the completion first, as a picture or as information, and the dismissal follows;
 * cancelling dismisses without calling it. The end of the dismissal clears the completion and the
 * picker reference.
 */
#include "app/chatkit/XHPhotographyHelper.h"

#include "platform/media/photos/MediaItem.h"

void XHPhotographyHelper::showOnPickerViewControllerSourceType(
    media::ImagePickerSourceType sourceType, const std::shared_ptr<ui::ViewController>& viewController,
    DidFinishTakeMediaCompledBlock compled) {
    // The completion is called at once with nothing, and an earlier stored one is left alone.
    if (!media::ImagePickerController::isSourceTypeAvailable(sourceType) || !viewController) {
        if (compled) compled(nullptr, std::nullopt);
        return;
    }
    didFinishTakeMediaCompled_ = std::move(compled);
    auto picker = std::make_shared<media::ImagePickerController>();
    // Needs the helper to be owned by a shared_ptr; otherwise this pointer is empty and no result
    // would come back.
    picker->setDelegate(weak_from_this());
    picker->setSourceType(sourceType);
    // Pictures only, from either source: a movie could not be sent and would vanish.
    picker->setMediaTypes({media::kMediaTypeImage});
    picker_ = picker;
    viewController->presentViewController(picker, true);
}

void XHPhotographyHelper::imagePickerControllerDidFinishPickingImage(media::ImagePickerController& picker,
                                                                     ui::ImagePtr image,
                                                                     const media::PickedMediaInfo& editingInfo) {
    // The copy keeps the function alive while it runs, even if the call replaces the stored one.
    auto compled = didFinishTakeMediaCompled_;
    if (compled) compled(std::move(image), editingInfo);
    dismissPickerViewController(picker);
}

void XHPhotographyHelper::didFinishPickingMediaWithInfo(media::ImagePickerController& picker,
                                                        const media::PickedMediaInfo& info) {
    auto compled = didFinishTakeMediaCompled_;
    if (compled) compled(nullptr, info);
    dismissPickerViewController(picker);
}

void XHPhotographyHelper::imagePickerControllerDidCancel(media::ImagePickerController& picker) {
    dismissPickerViewController(picker);
}

void XHPhotographyHelper::dismissPickerViewController(media::ImagePickerController& picker) {
    std::weak_ptr<XHPhotographyHelper> weak = weak_from_this();
    picker.dismissViewControllerAnimated(true, [weak] {
        if (auto self = weak.lock()) {
            self->didFinishTakeMediaCompled_ = nullptr;
            self->picker_.reset();
        }
    });
}

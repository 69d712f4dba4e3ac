#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/media/picker/ImagePickerController.h"
#include "platform/ui/image/Image.h"

// Opens the platform picker over the photo library or the camera and hands what was picked
// to one completion: a picture, or the picker's information (media type, original picture,
// movie file), or nothing at all when the device lacks the source.
class XHPhotographyHelper : public media::ImagePickerControllerDelegate,
                            public std::enable_shared_from_this<XHPhotographyHelper> {
public:
    using DidFinishTakeMediaCompledBlock =
        std::function<void(ui::ImagePtr image, const std::optional<media::PickedMediaInfo>& editingInfo)>;

    const DidFinishTakeMediaCompledBlock& didFinishTakeMediaCompled() const { return didFinishTakeMediaCompled_; }

    // The camera offers still pictures only: the chat has no video messages to send.
    void showOnPickerViewControllerSourceType(media::ImagePickerSourceType sourceType,
                                              const std::shared_ptr<ui::ViewController>& viewController,
                                              DidFinishTakeMediaCompledBlock compled);

    // The picker on screen, for tests and the simulator; empty when none is open.
    std::shared_ptr<media::ImagePickerController> pickerController() const { return picker_.lock(); }

    void imagePickerControllerDidFinishPickingImage(media::ImagePickerController& picker, ui::ImagePtr image,
                                                    const media::PickedMediaInfo& editingInfo);
    void didFinishPickingMediaWithInfo(media::ImagePickerController& picker,
                                       const media::PickedMediaInfo& info) override;
    void imagePickerControllerDidCancel(media::ImagePickerController& picker) override;

    void dismissPickerViewController(media::ImagePickerController& picker);

private:
    DidFinishTakeMediaCompledBlock didFinishTakeMediaCompled_;
    std::weak_ptr<media::ImagePickerController> picker_;
};

using XHPhotographyHelperPtr = std::shared_ptr<XHPhotographyHelper>;

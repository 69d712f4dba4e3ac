#pragma once

#include "platform/media/picker/PickedMediaInfo.h"

namespace media {

class ImagePickerController;

// The picker holds its delegate weakly. The picker does not dismiss itself after a pick;
// the delegate does. A delegate that leaves cancel alone gets the picker dismissed for it.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void didFinishPickingMediaWithInfo(ImagePickerController&, const PickedMediaInfo&) {}
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

}  // namespace media

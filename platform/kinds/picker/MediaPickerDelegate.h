#pragma once

#include <string>

#include "platform/ui/image/Image.h"

namespace kinds {

class MediaPicker;

// A picked item: a photo (with the picture in the form the edit mode gives) or a video file.
struct PickedMedia {
    enum class Type { Photo, Video };
    Type type = Type::Photo;
    ui::ImagePtr image;
    std::string videoPath;
};

// Both optional; called on the main thread once the picker started going away.
class MediaPickerDelegate {
public:
    virtual ~MediaPickerDelegate() = default;
    virtual void mediaPickerDidFinish(MediaPicker&, const PickedMedia&) {}
    virtual void mediaPickerDidCancel(MediaPicker&) {}
};

}  // namespace kinds

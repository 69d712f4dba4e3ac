#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/photos/MediaItem.h"
#include "platform/media/picker/ImagePickerControllerDelegate.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/image/Image.h"

namespace ui {
class ImageView;
class ScrollView;
class View;
}  // namespace ui

namespace media {

enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

// The platform's picker screen over the photo library or the camera, presented modally.
// Library: a grid of the folder's pictures; camera: the current shot with a shutter button.
// With editing allowed a square crop stage follows the choice (centred square by default).
// Tests and the simulator drive it with pickItemAtIndex / takePicture / confirmEditing / cancel.
class ImagePickerController : public ui::ViewController {
public:
    static constexpr const char* kClassName = "ImagePickerController";
    enum class Stage { Browsing, Editing, Done };

    ImagePickerController() = default;
    std::string className() const override { return kClassName; }

    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    // Empty when the source is unavailable.
    static std::vector<std::string> availableMediaTypesForSourceType(ImagePickerSourceType type);

    ImagePickerSourceType sourceType() const { return sourceType_; }
    void setSourceType(ImagePickerSourceType t) { sourceType_ = t; }
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool a) { allowsEditing_ = a; }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }

    // What the library shows (filtered by mediaTypes).
    std::vector<MediaItem> items() const;
    Stage stage() const { return stage_; }

    // Library: picks an entry; false for an index out of range or an unreadable picture.
    bool pickItemAtIndex(size_t index);
    // Camera: takes the shot; false without a picture.
    bool takePicture();
    // Camera: records a movie when movies are allowed and the camera can.
    bool recordMovie();
    // Editing stage: the crop in the picture's points (clamped to the picture).
    std::optional<ui::Rect> cropRect() const { return crop_; }
    void setCropRect(ui::Rect r);
    ui::ImagePtr editingImage() const { return editing_; }
    bool confirmEditing();
    // The cancel button: leaves editing back to browsing, else tells the delegate.
    void cancel();

    void viewDidLoad() override;

private:
    void buildBrowser();
    void buildEditor();
    void pictureChosen(ui::ImagePtr picture);
    void movieChosen(const std::string& path);
    void finish(PickedMediaInfo info);
    void clearContent();

    ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
    std::vector<std::string> mediaTypes_{kMediaTypeImage};
    bool allowsEditing_ = false;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
    Stage stage_ = Stage::Browsing;
    ui::ImagePtr editing_;
    std::optional<ui::Rect> crop_;
    std::shared_ptr<ui::View> content_;
};

}  // namespace media

/*
 * Lets the user choose a picture or movie from the library or the camera and reports the result to
 * the delegate. It moves through the stages Browsing, Editing and Done: a picture goes straight to
 * finish(), or through the crop editor when editing is allowed, while a movie skips the editor.
 * Buttons and cells call the same methods that can be called directly, and these check the stage
 * themselves. Each screen is built under content_, which is thrown away and rebuilt on a change of
 * stage.
 */
#include "platform/media/picker/ImagePickerController.h"

#include <algorithm>

#include "platform/media/photos/Camera.h"
#include "platform/media/photos/PhotoLibrary.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/scroll/ScrollView.h"
#include "platform/ui/touch/TapGestureRecognizer.h"
#include "platform/ui/view/View.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

namespace media {

namespace {
// The title and the cancel button start at y 20 and are 44 high, which fills the bar: 20 + 44 =
// 64.
constexpr double kBarHeight = 64;
constexpr double kToolbarHeight = 72;
constexpr int kColumns = 4;
constexpr double kGap = 4;

std::shared_ptr<ui::Button> barButton(const std::string& title, ui::Rect frame, ui::Color color) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setTitle(title);
    b->setTitleColor(color);
    b->setTitleFont(ui::Font::systemFont(17));
    return b;
}

ui::Rect centredSquare(ui::Size s) {
    // A 400 x 300 picture gives a side of 300 at x 50, y 0.
    double side = std::min(s.width, s.height);
    return ui::Rect((s.width - side) / 2, (s.height - side) / 2, side, side);
}
}  // namespace

// The default closes the picker, so a delegate that overrides this has to dismiss it itself.
void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissViewControllerAnimated(true);
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    if (type == ImagePickerSourceType::Camera) return Camera::shared()->isAvailable();
    return PhotoLibrary::shared()->isAvailable();
}

std::vector<std::string> ImagePickerController::availableMediaTypesForSourceType(ImagePickerSourceType type) {
    if (!isSourceTypeAvailable(type)) return {};
    if (type == ImagePickerSourceType::Camera) {
        // Movies are offered only when the camera has one to record. The library below offers both
        // types whatever the folder holds.
        if (Camera::shared()->canRecordMovies()) return {kMediaTypeImage, kMediaTypeMovie};
        return {kMediaTypeImage};
    }
    return {kMediaTypeImage, kMediaTypeMovie};
}

std::vector<MediaItem> ImagePickerController::items() const {
    if (sourceType_ == ImagePickerSourceType::Camera) return {};
    return PhotoLibrary::shared()->items(mediaTypes_);
}

void ImagePickerController::viewDidLoad() {
    view()->setBackgroundColor(ui::Color::whiteColor());
    buildBrowser();
}

// All views of a stage hang below content_, so removing it clears the screen in one step.
void ImagePickerController::clearContent() {
    if (content_) content_->removeFromSuperview();
    content_.reset();
}

// Runs when the view loads and again when the editor is cancelled, so it starts from an empty
// screen and reads the library or camera afresh.
void ImagePickerController::buildBrowser() {
    clearContent();
    auto root = view();
    ui::Rect b = root->bounds();
    content_ = std::make_shared<ui::View>(b);
    content_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    root->addSubview(content_);
    // The buttons and cells belong to the controller's own view, so their actions hold it weakly;
    // a strong reference would be a cycle that keeps the picker alive.
    std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    auto cancelButton = [&](ui::Rect frame, ui::Color color) {
        auto button = barButton("取消", frame, color);
        button->addAction("cancel", [weak](const std::shared_ptr<ui::Control>&) {
            if (auto self = weak.lock()) self->cancel();
        }, ui::ControlEvent::TouchUpInside);
        return button;
    };

    if (sourceType_ == ImagePickerSourceType::Camera) {
        content_->setBackgroundColor(ui::Color::black());
        auto preview = std::make_shared<ui::ImageView>(ui::Rect(0, 0, b.width(), b.height() - kToolbarHeight));
        preview->setContentMode(ui::ContentMode::ScaleAspectFit);
        // The preview is one still picture taken while the screen is built. The shutter takes a
        // new one through takePicture().
        preview->setImage(Camera::shared()->takePicture());
        content_->addSubview(preview);
        double y = b.height() - kToolbarHeight;
        content_->addSubview(cancelButton(ui::Rect(8, y + 16, 60, 40), ui::Color::whiteColor()));
        auto shutter = std::make_shared<ui::Button>(ui::Rect(b.width() / 2 - 30, y + 6, 60, 60));
        shutter->setBackgroundColor(ui::Color::whiteColor());
        // Half of the 60-point side, which makes the button round.
        shutter->layer().setCornerRadius(30);
        shutter->addAction("shutter", [weak](const std::shared_ptr<ui::Control>&) {
            if (auto self = weak.lock()) self->takePicture();
        }, ui::ControlEvent::TouchUpInside);
        content_->addSubview(shutter);
        return;
    }

    auto bar = std::make_shared<ui::View>(ui::Rect(0, 0, b.width(), kBarHeight));
    bar->setBackgroundColor(ui::Color::rgb(248, 248, 248));
    bar->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    auto title = std::make_shared<ui::Label>(ui::Rect(80, 20, b.width() - 160, 44));
    title->setText("照片");
    title->setFont(ui::Font::boldSystemFont(17));
    title->setTextAlignment(ui::TextAlignment::Center);
    bar->addSubview(title);
    bar->addSubview(cancelButton(ui::Rect(b.width() - 68, 20, 60, 44), ui::Color::rgb(0, 122, 255)));
    content_->addSubview(bar);

    auto grid = std::make_shared<ui::ScrollView>(ui::Rect(0, kBarHeight, b.width(), b.height() - kBarHeight));
    grid->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    grid->setAlwaysBounceVertical(true);
    // Four columns have five gaps. At a width of 320 the side is (320 - 4 * 5) / 4 = 75, so the
    // last cell starts at 4 + 3 * 79 = 241 and ends at 316, leaving a gap of 4.
    double side = (b.width() - kGap * (kColumns + 1)) / kColumns;
    auto entries = items();
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t row = i / kColumns, column = i % kColumns;
        auto cell = std::make_shared<ui::ImageView>(
            ui::Rect(kGap + column * (side + kGap), kGap + row * (side + kGap), side, side));
        cell->setContentMode(ui::ContentMode::ScaleAspectFill);
        cell->setClipsToBounds(true);
        cell->setBackgroundColor(ui::Color::lightGray());
        // A movie has no picture here and shows as a plain grey cell. It still gets its cell, so
        // positions in the grid match the indexes of items().
        if (auto picture = PhotoLibrary::imageOf(entries[i])) cell->setImage(picture->scaledToFill({side, side}));
        cell->setTag(static_cast<int>(i) + 1);
        cell->setUserInteractionEnabled(true);  // an image view takes no touches by default
        cell->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, i](ui::GestureRecognizer& g) {
            // The handler may run for other gesture states too; only the recognised tap picks the
            // entry.
            if (g.state() != ui::GestureRecognizerStateRecognized) return;
            if (auto self = weak.lock()) self->pickItemAtIndex(i);
        }));
        grid->addSubview(cell);
    }
    // Rounds up so that a partly filled last row counts: 9 entries give (9 + 3) / 4 = 3 rows, and
    // with cells of 75 a height of 4 + 3 * 79 = 241. An empty library gives 0 rows.
    size_t rows = (entries.size() + kColumns - 1) / kColumns;
    grid->setContentSize({b.width(), kGap + rows * (side + kGap)});
    content_->addSubview(grid);
}

// Expects editing_ to be set already; pictureChosen() sets it, the crop and the stage before
// calling this.
void ImagePickerController::buildEditor() {
    clearContent();
    auto root = view();
    ui::Rect b = root->bounds();
    content_ = std::make_shared<ui::View>(b);
    content_->setBackgroundColor(ui::Color::black());
    root->addSubview(content_);
    ui::Rect area(0, 0, b.width(), b.height() - kToolbarHeight);
    auto picture = std::make_shared<ui::ImageView>(area);
    picture->setContentMode(ui::ContentMode::ScaleAspectFit);
    picture->setImage(editing_);
    content_->addSubview(picture);
    // The crop frame: a square as wide as the screen, centred on the picture area.
    double side = std::min(area.width(), area.height());
    auto frame = std::make_shared<ui::View>(ui::Rect((area.width() - side) / 2, (area.height() - side) / 2, side, side));
    frame->layer().setBorderWidth(1);
    frame->layer().setBorderColor(ui::Color::whiteColor());
    // The frame lies over the picture and is only drawn, so it lets touches pass.
    frame->setUserInteractionEnabled(false);
    content_->addSubview(frame);

    std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    double y = b.height() - kToolbarHeight;
    // In this stage cancel() returns to the browser or camera instead of closing the picker, hence
    // the retake label for the camera.
    auto back = barButton(sourceType_ == ImagePickerSourceType::Camera ? "重拍" : "取消", ui::Rect(8, y + 16, 60, 40),
                          ui::Color::whiteColor());
    back->addAction("cancel", [weak](const std::shared_ptr<ui::Control>&) {
        if (auto self = weak.lock()) self->cancel();
    }, ui::ControlEvent::TouchUpInside);
    content_->addSubview(back);
    auto choose = barButton("选取", ui::Rect(b.width() - 68, y + 16, 60, 40), ui::Color::whiteColor());
    choose->addAction("choose", [weak](const std::shared_ptr<ui::Control>&) {
        if (auto self = weak.lock()) self->confirmEditing();
    }, ui::ControlEvent::TouchUpInside);
    content_->addSubview(choose);
}

bool ImagePickerController::pickItemAtIndex(size_t index) {
    // Refuses a tap that arrives while the editor is open or after a result was reported.
    if (stage_ != Stage::Browsing || sourceType_ == ImagePickerSourceType::Camera) return false;
    // The folder is read again, so the index is checked against what it holds now.
    auto entries = items();
    if (index >= entries.size()) return false;
    const MediaItem& item = entries[index];
    if (item.isMovie()) {
        movieChosen(item.path);
        return true;
    }
    auto picture = PhotoLibrary::imageOf(item);
    if (!picture) return false;
    pictureChosen(std::move(picture));
    return true;
}

bool ImagePickerController::takePicture() {
    if (stage_ != Stage::Browsing || sourceType_ != ImagePickerSourceType::Camera) return false;
    // The camera takes pictures only if the caller asked for that type; recordMovie() makes the
    // same check for movies.
    if (std::find(mediaTypes_.begin(), mediaTypes_.end(), kMediaTypeImage) == mediaTypes_.end()) return false;
    auto picture = Camera::shared()->takePicture();
    // Without a picture the stage stays Browsing, so the user can try again.
    if (!picture) return false;
    pictureChosen(std::move(picture));
    return true;
}

bool ImagePickerController::recordMovie() {
    if (stage_ != Stage::Browsing || sourceType_ != ImagePickerSourceType::Camera) return false;
    if (std::find(mediaTypes_.begin(), mediaTypes_.end(), kMediaTypeMovie) == mediaTypes_.end()) return false;
    auto movie = Camera::shared()->recordMovie();
    if (!movie) return false;
    movieChosen(movie->path);
    return true;
}

// A picture is handed over as it is, or first cropped in the editor when editing is allowed.
void ImagePickerController::pictureChosen(ui::ImagePtr picture) {
    if (!allowsEditing_) {
        PickedMediaInfo info;
        info.originalImage = std::move(picture);
        finish(std::move(info));
        return;
    }
    editing_ = std::move(picture);
    // The crop starts as the largest centred square and is kept in the picture's own coordinates,
    // not those of the screen.
    crop_ = centredSquare(editing_->size());
    stage_ = Stage::Editing;
    // The stage has changed even when no view is loaded, so setCropRect() and confirmEditing()
    // also work without a screen.
    if (isViewLoaded()) buildEditor();
}

void ImagePickerController::movieChosen(const std::string& path) {
    PickedMediaInfo info;
    info.mediaType = kMediaTypeMovie;
    info.mediaURL = path;
    finish(std::move(info));
}

void ImagePickerController::setCropRect(ui::Rect r) {
    if (!editing_) return;
    ui::Size s = editing_->size();
    // Cuts the rectangle to the picture: in a 400 x 300 picture, (350, 250, 100, 100) becomes
    // (350, 250, 50, 50). One that lies wholly outside is ignored and the former crop stays.
    ui::Rect clamped = r.intersection(ui::Rect(0, 0, s.width, s.height));
    if (!clamped.isEmpty()) crop_ = clamped;
}

bool ImagePickerController::confirmEditing() {
    if (stage_ != Stage::Editing || !editing_) return false;
    PickedMediaInfo info;
    info.originalImage = editing_;
    info.cropRect = crop_;
    // The delegate gets both the untouched original and the cropped copy. Without a crop the
    // edited picture is the original.
    info.editedImage = crop_ ? editing_->cropped(*crop_) : editing_;
    finish(std::move(info));
    return true;
}

void ImagePickerController::cancel() {
    if (stage_ == Stage::Done) return;
    // The first cancel in the editor only drops the picture and its crop and goes back to
    // browsing; the next one closes the picker.
    if (stage_ == Stage::Editing) {
        stage_ = Stage::Browsing;
        editing_.reset();
        crop_.reset();
        if (isViewLoaded()) buildBrowser();
        return;
    }
    // Set before the delegate is called, so a cancel made from inside that call returns at once.
    stage_ = Stage::Done;
    // The delegate may drop the last reference to the picker while handling the call; keep holds
    // it until this method returns.
    auto keep = shared_from_this();
    if (auto d = delegate())
        d->imagePickerControllerDidCancel(*this);
    else
        dismissViewControllerAnimated(true);
}

// Common end for pictures and movies. Done blocks further picks and cancels, so one result is
// reported at most. The picker does not dismiss itself here; that is up to the delegate.
void ImagePickerController::finish(PickedMediaInfo info) {
    stage_ = Stage::Done;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->didFinishPickingMediaWithInfo(*this, info);
}

}  // namespace media

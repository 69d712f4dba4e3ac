/*
 * Checks the photo library listing and the image picker against a small folder of files made for
 * each test. A test points the library or camera at that folder, drives a picker by tap, index or
 * takePicture, and reads from a recording delegate what was picked. The two test pictures have
 * different sizes, so the size of a picked image tells which file it came from.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/media/photos/Camera.h"
#include "platform/media/photos/PhotoLibrary.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

class ImagePickerTest : public testenv::Test {
protected:
    void SetUp() override {
        // The folder holds two pictures, one movie and one text file. b.png is written before
        // a.png, so a listing that starts with a.png cannot be in the order of writing.
        library = env.root() + "/photos";
        fnd::paths::ensureDirectory(library);
        ui::Image::filled({40, 20}, 1, ui::Color::red())->writePNG(library + "/b.png");
        ui::Image::filled({10, 10}, 1, ui::Color::blue())->writePNG(library + "/a.png");
        fnd::paths::writeFileAtomically(library + "/clip.mp4", std::string("movie"));
        fnd::paths::writeFileAtomically(library + "/notes.txt", std::string("not a picture"));
    }
    std::string library;
};

// Keeps what the picker reports, in order of arrival, so that tests can check both the number of
// reports and their contents.
struct Recorder : media::ImagePickerControllerDelegate {
    std::vector<media::PickedMediaInfo> picked;
    int cancelled = 0;
    void didFinishPickingMediaWithInfo(media::ImagePickerController&, const media::PickedMediaInfo& i) override {
        picked.push_back(i);
    }
    void imagePickerControllerDidCancel(media::ImagePickerController&) override { ++cancelled; }
};

TEST_F(ImagePickerTest, LibraryIsTheSettingsFolderListingPicturesAndMovies) {
    // The library has no folder until the setting names one, so the same question is asked before
    // and after setting it.
    EXPECT_FALSE(media::ImagePickerController::isSourceTypeAvailable(media::ImagePickerSourceType::PhotoLibrary));
    fnd::Settings::shared()->set("photo_library", library);
    ASSERT_TRUE(media::ImagePickerController::isSourceTypeAvailable(media::ImagePickerSourceType::PhotoLibrary));
    auto all = media::PhotoLibrary::shared()->items();
    // Four files are in the folder but three are listed: notes.txt is neither picture nor movie.
    // The order checked is a.png, b.png, then clip.mp4.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].path, library + "/a.png");
    EXPECT_EQ(all[1].path, library + "/b.png");
    EXPECT_TRUE(all[2].isMovie());
    auto pictures = media::PhotoLibrary::shared()->items({media::kMediaTypeImage});
    EXPECT_EQ(pictures.size(), 2u);
}

TEST_F(ImagePickerTest, ATapPicksAThumbnailAndANewLibraryHoldsTheSamples) {
    media::PhotoLibrary::shared()->setFolder(library);
    auto delegate = std::make_shared<Recorder>();
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 568));
    window->makeKeyAndVisible();
    auto picker = std::make_shared<media::ImagePickerController>();
    picker->setDelegate(delegate);
    window->addSubview(picker->view());
    picker->view()->setFrame(window->bounds());
    // Tag 2 leads to the 40 x 20 picture, b.png, which is index 1 in the listing; a.png would give
    // 10 x 10.
    auto thumbnail = picker->view()->viewWithTag(2);
    ASSERT_TRUE(thumbnail);
    ASSERT_TRUE(ui::TouchSimulator::tap(thumbnail));
    runFor(0.5);
    ASSERT_EQ(delegate->picked.size(), 1u);
    EXPECT_EQ(delegate->picked[0].originalImage->size(), (ui::Size{40, 20}));

    const std::string fresh = env.root() + "/device/photos";
    // The parent folder "device" does not exist yet either, so preparing the library has to create
    // the whole path.
    ASSERT_FALSE(media::PhotoLibrary::prepareDeviceLibrary(fresh));
    media::PhotoLibrary::shared()->setFolder(fresh);
    EXPECT_EQ(media::PhotoLibrary::shared()->items({media::kMediaTypeImage}).size(), 12u);
    // A device that was used keeps its library as it is.
    std::filesystem::remove(fresh + "/sample_photo_01.jpg");
    ASSERT_FALSE(media::PhotoLibrary::prepareDeviceLibrary(fresh));
    // Unfiltered this time: 12 - 1 = 11 shows that the removed sample was not put back and also
    // that the samples include no movie.
    EXPECT_EQ(media::PhotoLibrary::shared()->items().size(), 11u);
}

TEST_F(ImagePickerTest, EditingGivesTheCentredSquareOtherwiseTheOriginal) {
    media::PhotoLibrary::shared()->setFolder(library);
    auto delegate = std::make_shared<Recorder>();
    // One delegate serves both passes, so picked[0] comes from the picker without editing and
    // picked[1] from the one with it.
    for (bool editing : {false, true}) {
        auto picker = std::make_shared<media::ImagePickerController>();
        picker->setDelegate(delegate);
        picker->setAllowsEditing(editing);
        picker->view();
        ASSERT_TRUE(picker->pickItemAtIndex(1));
        if (editing) {
            EXPECT_EQ(picker->stage(), media::ImagePickerController::Stage::Editing);
            // The square takes the shorter side of the 40 x 20 picture, 20, and is centred along
            // the longer one: x = (40 - 20) / 2 = 10, y = 0.
            EXPECT_EQ(picker->cropRect(), ui::Rect(10, 0, 20, 20));
            ASSERT_TRUE(picker->confirmEditing());
        }
    }
    // Two entries for two passes: with editing on, picking and confirming together make a single
    // report.
    ASSERT_EQ(delegate->picked.size(), 2u);
    EXPECT_EQ(delegate->picked[0].originalImage->size(), (ui::Size{40, 20}));
    EXPECT_FALSE(delegate->picked[0].editedImage);
    EXPECT_EQ(delegate->picked[1].editedImage->size(), (ui::Size{20, 20}));
    // Editing adds the cropped picture beside the original and leaves the original at its full 40
    // x 20.
    EXPECT_EQ(delegate->picked[1].originalImage->size(), (ui::Size{40, 20}));
}

TEST_F(ImagePickerTest, OutOfRangeIndexPicksNothingAndCancelTellsTheDelegate) {
    media::PhotoLibrary::shared()->setFolder(library);
    auto delegate = std::make_shared<Recorder>();
    auto picker = std::make_shared<media::ImagePickerController>();
    picker->setDelegate(delegate);
    EXPECT_FALSE(picker->pickItemAtIndex(2));  // the movie is filtered out for a photos-only picker
    EXPECT_FALSE(picker->pickItemAtIndex(99));
    picker->cancel();
    EXPECT_EQ(delegate->cancelled, 1);
    EXPECT_TRUE(delegate->picked.empty());
}

TEST_F(ImagePickerTest, TheCameraExistsOnlyWithAPictureSource) {
    EXPECT_FALSE(media::ImagePickerController::isSourceTypeAvailable(media::ImagePickerSourceType::Camera));
    EXPECT_TRUE(media::ImagePickerController::availableMediaTypesForSourceType(media::ImagePickerSourceType::Camera)
                    .empty());
    // The camera's picture is the file this setting names, so the photo taken below has the 40 x
    // 20 size of b.png.
    fnd::Settings::shared()->set("camera_source", library + "/b.png");
    ASSERT_TRUE(media::ImagePickerController::isSourceTypeAvailable(media::ImagePickerSourceType::Camera));

    auto delegate = std::make_shared<Recorder>();
    auto picker = std::make_shared<media::ImagePickerController>();
    picker->setSourceType(media::ImagePickerSourceType::Camera);
    picker->setDelegate(delegate);
    // Picking by index is refused while the source is the camera; takePicture is the way to a
    // result there, and it reports before it returns.
    EXPECT_FALSE(picker->pickItemAtIndex(0));
    ASSERT_TRUE(picker->takePicture());
    ASSERT_EQ(delegate->picked.size(), 1u);
    EXPECT_EQ(delegate->picked[0].originalImage->size(), (ui::Size{40, 20}));
}

}  // namespace

/*
 * Runs a media picker against a photo folder made for the test, from opening through choosing or
 * cancelling to the delegate's call. The fixture writes one picture, points the photo_library
 * setting at its folder and shows a root controller to present from. A recording delegate collects
 * the outcome, so each test can check both what was reported and what was not. The successful path
 * runs once for each edit mode.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/kinds/picker/MediaPicker.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Counts cancellations and keeps a copy of each finished result, so the results can be read after
// the picker itself is gone.
struct Recorder : kinds::MediaPickerDelegate {
    std::vector<kinds::PickedMedia> finished;
    int cancelled = 0;
    void mediaPickerDidFinish(kinds::MediaPicker&, const kinds::PickedMedia& m) override { finished.push_back(m); }
    void mediaPickerDidCancel(kinds::MediaPicker&) override { ++cancelled; }
};

class MediaPickerTest : public testenv::Test {
protected:
    void SetUp() override {
        // The folder and picture must exist before a picker starts. The picture is 40x20, not
        // square, so that a square crop shows in its size, and plain red, so that one pixel is
        // enough to check its content.
        std::string library = env.root() + "/photos";
        fnd::paths::ensureDirectory(library);
        ui::Image::filled({40, 20}, 1, ui::Color::red())->writePNG(library + "/photo.png");
        fnd::Settings::shared()->set("photo_library", library);
        window = std::make_shared<ui::Window>();
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        runFor(0.1);
        delegate = std::make_shared<Recorder>();
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<Recorder> delegate;
};

// The expected form of the result: its size, and whether the pixel at the top left corner is
// transparent.
struct EditCase {
    kinds::MediaPickerEditMode mode;
    ui::Size size;
    bool cornerClear;
};

const char* modeName(kinds::MediaPickerEditMode mode) {
    switch (mode) {
        case kinds::MediaPickerEditMode::None: return "none";
        case kinds::MediaPickerEditMode::Standard: return "standard";
        case kinds::MediaPickerEditMode::Circular: return "circular";
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return "?";
}

// What the test list shows of a case.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << modeName(c.mode) << " edit, " << c.size.width << "x" << c.size.height;
}

class MediaPickerEditTest : public MediaPickerTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(MediaPickerEditTest, PictureTakesTheEditModesForm) {
    const auto& c = GetParam();
    auto picker = std::make_shared<kinds::MediaPicker>(kinds::MediaPickerMediaType::Photo, c.mode);
    picker->setDelegate(delegate);
    std::weak_ptr<kinds::MediaPicker> weak = picker;
    ASSERT_TRUE(picker->startPhotoLibraryFromViewController(root));
    picker.reset();  // it keeps itself while on screen
    ASSERT_FALSE(weak.expired());
    runFor(0.5);
    // The pointer from lock() lasts only for this statement. Keeping it in a variable would hold
    // the picker alive and make the later expired() check fail.
    auto controller = weak.lock()->pickerController();
    ASSERT_EQ(root->presentedViewController(), controller) << "presented modally";
    EXPECT_EQ(controller->allowsEditing(), c.mode != kinds::MediaPickerEditMode::None);

    ASSERT_TRUE(controller->pickItemAtIndex(0));
    // With editing on, choosing an item is not the end: the edit has to be confirmed before a
    // result is delivered.
    if (c.mode != kinds::MediaPickerEditMode::None) {
        ASSERT_TRUE(controller->confirmEditing());
    }
    runFor(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Once it has finished, the picker gives up the reference that kept it alive on screen.
    EXPECT_TRUE(weak.expired());
    // This has to be an ASSERT: with an empty list the next line would read past its end.
    ASSERT_EQ(delegate->finished.size(), 1u);
    const auto& media = delegate->finished[0];
    EXPECT_EQ(media.type, kinds::PickedMedia::Type::Photo);
    ASSERT_TRUE(media.image);
    EXPECT_EQ(media.image->size(), c.size);
    // A circle inside a 20x20 square leaves the corner at (0, 0) clear, while its middle at (10,
    // 10) stays solid red in every mode.
    EXPECT_EQ(media.image->colorAt(0, 0).a < 0.5, c.cornerClear);
    ui::Color middle = media.image->colorAt(media.image->pixelWidth() / 2, media.image->pixelHeight() / 2);
    EXPECT_NEAR(middle.r, 1, 0.02);
    EXPECT_NEAR(middle.a, 1, 0.02);
    EXPECT_EQ(delegate->cancelled, 0);
}

// Without editing the 40x20 picture keeps its size. Both edit modes give a square with the shorter
// side, 20, and only the circular one clears the corners.
INSTANTIATE_TEST_SUITE_P(Modes, MediaPickerEditTest,
                         ::testing::Values(EditCase{kinds::MediaPickerEditMode::None, {40, 20}, false},
                                           EditCase{kinds::MediaPickerEditMode::Standard, {20, 20}, false},
                                           EditCase{kinds::MediaPickerEditMode::Circular, {20, 20}, true}),
    [](const auto& info) { return testenv::caseName(info.index, modeName(info.param.mode)); });

TEST_F(MediaPickerTest, AMissingSourceOpensNothingAndCallsNobody) {
    auto picker = std::make_shared<kinds::MediaPicker>();
    picker->setDelegate(delegate);
    EXPECT_FALSE(picker->startCameraFromViewController(root));
    // The setting changes after the picker was built, so the refusal also shows that the folder is
    // looked up at the start call.
    fnd::Settings::shared()->set("photo_library", env.root() + "/no-such-folder");
    EXPECT_FALSE(picker->startPhotoLibraryFromViewController(root));
    runFor(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(picker->pickerController(), nullptr);
    EXPECT_TRUE(delegate->finished.empty());
    EXPECT_EQ(delegate->cancelled, 0);
}

TEST_F(MediaPickerTest, CancellingDismissesAndTellsTheDelegate) {
    auto picker = std::make_shared<kinds::MediaPicker>();
    picker->setDelegate(delegate);
    ASSERT_TRUE(picker->startPhotoLibraryFromViewController(root));
    runFor(0.5);
    // The cancel comes from the controller on screen, as a user's would, and the picker has to
    // pass it on to the delegate and dismiss.
    picker->pickerController()->cancel();
    runFor(1);
    EXPECT_EQ(delegate->cancelled, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace

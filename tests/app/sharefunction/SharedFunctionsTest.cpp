/*
 * Checks the helper functions of TQShareFunction, from picture choice and scaling to report lists,
 * overlays and random names. The tests on SharedFunctionsTest work on shared state, such as the
 * standard preferences, the settings and the TQShareParam instance. Picture files come from a
 * ScratchBundle, which has to exist before its images are added and stay alive until the last
 * look-up. The other fixtures serve functions whose result follows from their arguments alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/view/View.h"
#include "platform/ui/widgets/Label.h"
#include "tests/app/AppTest.h"

namespace {

// A bundle of the test's own: APP_RESOURCE_DIR points at a fresh folder while it lives.
class ScratchBundle {
public:
    explicit ScratchBundle(const std::string& root) : dir_(fnd::paths::join(root, "bundle")) {
        fnd::paths::ensureDirectory(dir_);
        const char* old = std::getenv("APP_RESOURCE_DIR");
        // Copied at once into a string of our own, because the pointer from getenv may stop being
        // valid when setenv changes the variable.
        if (old) previous_ = old;
        ::setenv("APP_RESOURCE_DIR", dir_.c_str(), 1);
    }
    // Puts the environment back as it was: a variable that was unset is removed again instead of
    // being left empty.
    ~ScratchBundle() {
        if (previous_) ::setenv("APP_RESOURCE_DIR", previous_->c_str(), 1);
        else ::unsetenv("APP_RESOURCE_DIR");
    }
    // A picture of `side` x `side` pixels, so a test can tell the files apart by size.
    void addImage(const std::string& name, int side) {
        // At scale 1 points and pixels agree, so side 11 gives an 11 x 11 bitmap. The bytes are
        // PNG whatever extension the name has, so the .jpg theme files hold PNG data too.
        auto png = ui::Image::filled(ui::Size{double(side), double(side)}, 1, ui::Color::red())->pngData();
        ASSERT_TRUE(png);
        ASSERT_FALSE(fnd::paths::writeFileAtomically(fnd::paths::join(dir_, name), *png));
    }

private:
    std::string dir_;
    std::optional<std::string> previous_;
};

class SharedFunctionsTest : public apptest::AppTest {};
class ImageScalingTest : public testenv::Test {};
class AllSpaceTest : public testenv::Test {};
class LabelMeasureTest : public testenv::Test {};

// Valid numbers run from 1 to 50 for channels and from 1 to 10 for activities. Channel 50 gives
// its own 50-pixel file while 51 falls back to the 11-pixel file of theme 1; activity 10 gives 30
// pixels while 11 falls back to 21.
TEST_F(SharedFunctionsTest, ThemeNumbersOutsideTheRangeTakeThemeOne) {
    ScratchBundle bundle(env.root());
    bundle.addImage("theme_channel_1.jpg", 11);
    bundle.addImage("theme_channel_50.jpg", 50);
    bundle.addImage("theme_dynamic_1.jpg", 21);
    bundle.addImage("theme_dynamic_10.jpg", 30);
    TQShareFunction f;  // a plain instance: the theme images need no catalogue

    struct Case { bool channel; int64_t theme; double side; };
    for (Case c : {Case{true, 0, 11}, Case{true, 51, 11}, Case{true, -3, 11}, Case{true, 50, 50}, Case{true, 1, 11},
                   Case{false, 11, 21}, Case{false, 10, 30}, Case{false, 0, 21}}) {
        auto image = c.channel ? f.getChannelDefaultThemeImage(c.theme) : f.getActivityDefaultThemeImage(c.theme);
        ASSERT_TRUE(image) << c.channel << " " << c.theme;
        EXPECT_EQ(image->size().width, c.side) << c.channel << " " << c.theme;
    }
    // 7 lies inside the range, so there is no fall-back to theme 1 even though its file exists.
    EXPECT_FALSE(f.getChannelDefaultThemeImage(7));  // a missing picture gives none
}

TEST_F(ImageScalingTest, SizesFollowTheFitRules) {
    struct Case { double w, h; bool channel; double ew, eh; };
    // The limits are 750 x 328 for a channel picture and 750 x 1334 for an activity picture, and
    // both sides shrink by one factor. For 3000 x 4000 the ratio 0.75 is above 750 / 1334 (about
    // 0.56), so the width decides: the factor is 750 / 3000 = 0.25 and the height becomes 1000.
    const Case cases[] = {
        {3000, 4000, false, 750, 1000},   // both too large, width-limited
        {1500, 300, true, 750, 150},      // only the width
        {500, 656, true, 250, 328},       // only the height
        {1000, 1000, true, 328, 328},     // both, height-limited since 1 < 750 / 328
        {1500, 656, true, 750, 328},      // exactly the ratio: width-limited
        {750, 1334, false, 750, 1334},    // fits
        {700, 2668, false, 350, 1334},    // only the height, activity
        {750, 328, true, 750, 328},       // fits exactly
    };
    for (const auto& c : cases) {
        ui::Size got = TQShareFunction::scaledSizeFor(ui::Size{c.w, c.h}, c.channel);
        EXPECT_DOUBLE_EQ(got.width, c.ew) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(got.height, c.eh) << c.w << "x" << c.h;
    }
}

TEST_F(ImageScalingTest, ScaledImagesAreNewBitmapsAtScaleOne) {
    auto fits = ui::Image::filled(ui::Size{750, 1334}, 1, ui::Color::blue());
    EXPECT_EQ(TQShareFunction::imageScaledWithImage(fits, false), fits);  // the image itself

    auto wide = ui::Image::filled(ui::Size{1500, 300}, 1, ui::Color::blue());
    auto scaled = TQShareFunction::imageScaledWithImage(wide, true);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->scale(), 1);
    EXPECT_EQ(scaled->pixelWidth(), 750);
    EXPECT_EQ(scaled->pixelHeight(), 150);
    EXPECT_EQ(scaled->colorAt(375, 75), ui::Color::blue());

    // Sizes are in points: a 2x picture of 800 x 200 points becomes 750 x 187.5 pixels wide.
    auto retina = ui::Image::filled(ui::Size{800, 200}, 2, ui::Color::blue());
    auto fromRetina = TQShareFunction::imageScaledWithImage(retina, true);
    EXPECT_EQ(fromRetina->scale(), 1);
    EXPECT_DOUBLE_EQ(fromRetina->size().width, 750);

    auto blurred = TQShareFunction::imageBluredWithImage(wide, 8);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->pixelWidth(), wide->pixelWidth());
    EXPECT_FALSE(TQShareFunction::imageBluredWithImage(nullptr, 8));
}

TEST_F(SharedFunctionsTest, HeadwearFramesRunUntilTheFirstMissingFile) {
    ScratchBundle bundle(env.root());
    for (int i = 1; i <= 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "crown_%02d.png", i);
        bundle.addImage(name, i);
        // Leaves halo without its tenth file. Its files 11 and 12 exist but are not reached, which
        // is why the table expects 9 frames.
        if (i != 10) {
            std::snprintf(name, sizeof name, "halo_%02d.png", i);
            bundle.addImage(name, i);
        }
    }
    // A tag with no files gives an empty list, while an absent tag gives no list at all.
    struct Case { std::optional<std::string> tag; std::optional<size_t> frames; };
    for (const Case& c : {Case{"crown", 12}, Case{"halo", 9}, Case{"nothing", 0}, Case{std::nullopt, std::nullopt}}) {
        auto frames = TQShareFunction::avatarTagImageViewAnimationArray(c.tag);
        ASSERT_EQ(frames.has_value(), c.frames.has_value()) << c.tag.value_or("(none)");
        if (!frames) continue;
        ASSERT_EQ(frames->size(), *c.frames) << *c.tag;
        // File number n is n pixels wide, so the width at index i proves both the order and that
        // numbering starts at 01.
        for (size_t i = 0; i < frames->size(); ++i) EXPECT_EQ((*frames)[i]->pixelWidth(), int(i + 1)) << *c.tag;
    }
    // Read from the files each time: a frame added later shows up.
    bundle.addImage("halo_10.png", 10);
    EXPECT_EQ(TQShareFunction::avatarTagImageViewAnimationArray("halo")->size(), 12u);
}

// Empty and absent texts count as all space too. Tab, newline and the wide space U+3000 do not, so
// this is narrower than a usual whitespace test.
TEST_F(AllSpaceTest, OnlyU0020Counts) {
    struct Case { std::optional<std::string> text; bool allSpace; };
    const Case cases[] = {
        {"", true}, {"   ", true}, {" ", true}, {std::nullopt, true},
        {"\t", false}, {"\n", false}, {"\u3000", false}, {" a ", false}, {"你好", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TQShareFunction::isAllSpaceString(c.text), c.allSpace) << c.text.value_or("(none)");
}

// Type 0 goes to the activity list, 1 to comments, 2 to users and 3 to the blacklist, which has
// answer texts of its own. The steps build on each other: the second c1 of type 1 is refused only
// because the first was stored.
TEST_F(SharedFunctionsTest, ReportListsRefuseDuplicatesPerType) {
    struct Step { std::string value; int64_t type; const char* answer; };
    const Step steps[] = {
        {"c1", 1, "举报成功，24小时内我们进行处理"},
        {"c1", 1, "请勿重复举报"},
        {"c1", 2, "举报成功，24小时内我们进行处理"},  // another type, another list
        {"Nick", 3, "加入黑名单成功"},
        {"Nick", 3, "请勿重复加入黑名单"},
        {"nick", 3, "加入黑名单成功"},
        {"a1", 0, "举报成功，24小时内我们进行处理"},
        {"a1", 0, "请勿重复举报"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(TQShareFunction::reportActionWithValue(s.value, s.type), s.answer) << s.value << " " << s.type;

    // Written through to the preferences file at once.
    fnd::UserDefaults reread(fnd::UserDefaults::standard()->file());
    // The second object reads the file anew, so these lists come from disk. The refused steps have
    // left no second entry.
    EXPECT_EQ(reread.array("keyReportComment"), (fnd::Array{"c1"}));
    EXPECT_EQ(reread.array("keyReportUser"), (fnd::Array{"c1"}));
    EXPECT_EQ(reread.array("keyReportBlacklist"), (fnd::Array{"Nick", "nick"}));
    EXPECT_EQ(reread.array("keyReportActivity"), (fnd::Array{"a1"}));

    EXPECT_TRUE(TQShareFunction::isInBlacklist("Nick"));
    // Names match by exact case, which is also why nick was accepted after Nick. c1 stands only in
    // the comment and user lists, which the blacklist check does not look at.
    EXPECT_FALSE(TQShareFunction::isInBlacklist("NICK"));
    EXPECT_FALSE(TQShareFunction::isInBlacklist("c1"));
}

TEST_F(SharedFunctionsTest, ToastAndSpinnerOverAView) {
    auto view = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 568});
    TQShareFunction::showHUDText("举报成功", view);
    auto toast = kinds::ProgressHud::top(view);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->mode(), kinds::ProgressHud::Mode::Text);
    EXPECT_EQ(toast->labelText(), "举报成功");
    EXPECT_EQ(toast->margin(), 10);
    // After 1.5 s the toast still shows; the second wait brings the total to 3 s, past its end at
    // 2 s.
    runFor(1.5);
    EXPECT_TRUE(kinds::ProgressHud::top(view));
    runFor(1.5);  // hidden after 2 s and taken off the view
    EXPECT_FALSE(kinds::ProgressHud::top(view));

    EXPECT_FALSE(TQShareFunction::hiddenDefaultWaitingAnimation(view));
    TQShareFunction::showDefaultWaitingAnimation(view);
    auto spinner = kinds::ProgressHud::top(view);
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->mode(), kinds::ProgressHud::Mode::Indeterminate);
    EXPECT_TRUE(TQShareFunction::hiddenDefaultWaitingAnimation(view));
}

TEST_F(LabelMeasureTest, OneLineWidthAndWrapping) {
    ui::Label label;
    label.setFont(ui::Font::systemFont(14));
    label.setText("一条评论的内容 with words");
    // The width is far beyond what the text needs, so nothing wraps and the result is the natural
    // width of one line.
    ui::Rect oneLine = TQShareFunction::getLabelRectWith(label, ui::Size{3.4028234663852886e38, 20});
    EXPECT_NEAR(oneLine.width(), ui::textSize(label.text(), label.font()).width, 0.5);
    ui::Rect wrapped = TQShareFunction::getLabelRectWith(label, ui::Size{60, 1000});
    EXPECT_LE(wrapped.width(), 60);
    EXPECT_GT(wrapped.height(), oneLine.height());
}

// Only the middle list offers a choice, so just two names are possible whichever word chance
// picks.
TEST_F(SharedFunctionsTest, RandomNameTakesOneWordOfEachList) {
    auto param = TQShareParam::shareInstance();
    param->setName1Arr(std::vector<std::string>{"快乐的"});
    param->setName2Arr(std::vector<std::string>{"小", "大"});
    param->setName3Arr(std::vector<std::string>{"猫"});
    for (int i = 0; i < 20; ++i) {
        auto name = TQShareFunction::randomName();
        ASSERT_TRUE(name);
        EXPECT_TRUE(*name == "快乐的小猫" || *name == "快乐的大猫") << *name;
    }
    // An empty list and an absent one both mean no name, even while the other two lists still hold
    // words.
    param->setName2Arr(std::vector<std::string>{});
    EXPECT_FALSE(TQShareFunction::randomName());
    param->setName2Arr(std::nullopt);
    EXPECT_FALSE(TQShareFunction::randomName());
}

TEST_F(SharedFunctionsTest, StoreLinkComesFromTheSetting) {
    fnd::Settings::shared()->set("store_url", "https://store.example/app/42");
    EXPECT_TRUE(TQShareFunction::goForAppStore());
    EXPECT_EQ(ui::Application::shared()->openedURLs().back(), "https://store.example/app/42");
}

TEST_F(SharedFunctionsTest, NewSkillPropertyRetriesThenGivesTheLastRecord) {
    signUp("owner");
    struct Case { int failures; bool saved; };
    // With two failures the first two saves are used up and a later attempt goes through. The last
    // case makes every attempt fail, and the caller still gets a record, only an unsaved one.
    for (Case c : {Case{0, true}, Case{2, true}, Case{TQShareFunction::kSkillPropertyAttempts, false}}) {
        for (int i = 0; i < c.failures; ++i) service->faults().failNext(backend::errc::kConnectionFailed, "records.save");
        auto property = TQShareFunction::newSkillProperty();
        ASSERT_TRUE(property) << c.failures;
        // The service gives the object id on the first save, so an empty one marks a record that
        // was never stored.
        EXPECT_EQ(!property->objectId().empty(), c.saved) << c.failures;
        service->faults().clear();
    }
}

TEST_F(SharedFunctionsTest, AReportTypeOutsideTheFourNeverBlacklists) {
    auto defaults = fnd::UserDefaults::standard();
    for (int64_t type : {-1, 4, 99}) {
        SCOPED_TRACE(type);
        // Each type needs a value of its own, since all three land in the activity list and a
        // repeated value would be refused at its first report.
        std::string value = "odd" + std::to_string(type);
        EXPECT_EQ(TQShareFunction::reportActionWithValue(value, type), "举报成功，24小时内我们进行处理");
        EXPECT_EQ(TQShareFunction::reportActionWithValue(value, type), "请勿重复举报");
        EXPECT_FALSE(TQShareFunction::isInBlacklist(value));
        EXPECT_EQ(defaults->array("keyReportActivity").back(), fnd::Value(value));
    }
    EXPECT_TRUE(defaults->array("keyReportBlacklist").empty());
}

}  // namespace

#include <cmath>
#include <gtest/gtest.h>

#include "app/viewmodel/TQActivityInfoView.h"
#include "app/viewmodel/TQUserInfoView.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/text/TextLayout.h"
#include "tests/app/viewmodel/BundleImages.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace {

class InfoViewTest : public testenv::Test {
protected:
    void SetUp() override {
        bundle = std::make_unique<apptest::BundleImages>(
            env.root(), std::vector<std::string>{"label_voice_male", "label_voice_female", "label_shapeshifting-",
                                                 "label_salutation_bg_famale"});
        view = std::make_shared<TQUserInfoView>(ui::Rect(0, 0, 200, 20));
        view->awakeFromNib();
        ASSERT_TRUE(view->infoView());
        ASSERT_TRUE(view->userNameLabel());
    }
    void TearDown() override { bundle.reset(); }

    // The text's width on one line in the label's font, by the plain one-line measurement.
    static double oneLine(const std::string& text, const ui::Label& label) {
        return ui::textSize(text, label.font()).width;
    }

    std::unique_ptr<apptest::BundleImages> bundle;
    std::shared_ptr<TQUserInfoView> view;
};

TEST_F(InfoViewTest, NameAndTitleLabelsTakeTheirMeasuredWidthPlusOne) {
    const std::string name = "橘子汽水#0427";
    double n = view->layoutUserNameLabel(name);
    EXPECT_DOUBLE_EQ(n, oneLine(name, *view->userNameLabel()) + 1);
    EXPECT_GT(n, 20);
    EXPECT_EQ(view->userNameLabel()->text(), name);
    EXPECT_DOUBLE_EQ(view->userNameLabelWidth()->constant(), n);
    EXPECT_DOUBLE_EQ(view->userNameLabel()->frame().size.width, n);

    double t = view->layoutTitleLabel(std::string("话痨"), ui::Image::named("label_salutation_bg_famale"));
    // The title's width is its tag's: the measured text plus one, and the padding either side.
    EXPECT_DOUBLE_EQ(t, oneLine("话痨", *view->userTitleLabel()) + 1 + 2 * TQUserInfoView::kTitlePadding);
    EXPECT_DOUBLE_EQ(view->userTitleLabelWidth()->constant(), t);
    auto bg = view->userTitleBg()->image();
    EXPECT_EQ(bundle->nameOf(bg), "label_salutation_bg_famale");
    ASSERT_TRUE(bg);
    EXPECT_TRUE(bg->isResizable());
    EXPECT_EQ(bg->capInsets(), (ui::EdgeInsets{0, 2, 0, 2}));
    EXPECT_EQ(bg->resizingMode(), ui::ImageResizingMode::Stretch);
    // Title and background share the title's place right after the gender icon.
    EXPECT_DOUBLE_EQ(view->userTitleBg()->frame().size.width, t);
    EXPECT_GE(view->userTitleLabel()->frame().origin.x, view->userGenderImageView()->frame().origin.x + 13);

    // Without a title the width is 0; the old text and background stay, hidden by the width.
    EXPECT_EQ(view->layoutTitleLabel(std::nullopt, nullptr), 0);
    EXPECT_EQ(view->userTitleLabel()->text(), "话痨");
    EXPECT_EQ(view->userTitleBg()->image(), bg);
    EXPECT_EQ(view->userTitleLabelWidth()->constant(), 0);
    EXPECT_EQ(view->userTitleLabel()->frame().size.width, 0);
}

TEST_F(InfoViewTest, PillWidthFollowsTheWidthTable) {
    double n = view->layoutUserNameLabel("小明");
    double t = view->layoutTitleLabel(std::string("大魔王"), ui::Image::named("label_salutation_bg_famale"));
    struct Row {
        bool title, voice, special;
        double extra;  // on top of the name (and the title when there is one)
    };
    const Row rows[] = {
        {false, false, false, 18}, {true, false, false, 23}, {false, true, false, 36}, {true, true, false, 41},
        {false, false, true, 47},  {true, false, true, 52},  {false, true, true, 65},  {true, true, true, 70},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "title " << row.title << " voice " << row.voice << " special " << row.special);
        double title = view->layoutTitleLabel(row.title ? std::optional<std::string>("大魔王") : std::nullopt,
                                              ui::Image::named("label_salutation_bg_famale"));
        EXPECT_DOUBLE_EQ(title, row.title ? t : 0);
        double width = view->getWidthForInfoViewFromNameWidth(n, title, row.special, row.voice ? 1 : 2);
        EXPECT_DOUBLE_EQ(width, n + title + row.extra);
        EXPECT_EQ(view->userSpecialIconLeadingConstraint()->constant(), row.voice ? 23 : 5);
        EXPECT_EQ(view->userSpecialIcon()->isHidden(), !row.special);
        // The last element shown ends where the pill ends.
        auto last = row.special ? std::static_pointer_cast<ui::View>(view->userSpecialIcon())
                    : row.voice ? std::static_pointer_cast<ui::View>(view->userVoiceIcon())
                    : row.title ? std::static_pointer_cast<ui::View>(view->userTitleBg())  // the title's tag
                                : std::static_pointer_cast<ui::View>(view->userGenderImageView());
        auto f = last->frame();
        EXPECT_NEAR(f.origin.x + f.size.width, width, 1e-9);
    }
}

TEST_F(InfoViewTest, WorkedExamples) {
    // A name alone: label = measured + 1, pill = label + 18.
    double n = view->layoutUserNameLabel("阿狸");
    double t = view->layoutTitleLabel(std::nullopt, nullptr);
    EXPECT_DOUBLE_EQ(view->getWidthForInfoViewFromNameWidth(n, t, false, 2), n + 18);
    EXPECT_EQ(view->userVoiceIcon()->image(), nullptr);
    EXPECT_TRUE(view->userSpecialIcon()->isHidden());
    EXPECT_EQ(view->userSpecialIcon()->image(), nullptr);

    // The same name with a title, a female voice and the shapeshift icon: name + title + 70.
    t = view->layoutTitleLabel(std::string("萌新"), ui::Image::named("label_salutation_bg_famale"));
    EXPECT_DOUBLE_EQ(t, oneLine("萌新", *view->userTitleLabel()) + 1 + 2 * TQUserInfoView::kTitlePadding);
    EXPECT_DOUBLE_EQ(view->getWidthForInfoViewFromNameWidth(n, t, true, 1), n + t + 70);
    EXPECT_EQ(bundle->nameOf(view->userVoiceIcon()->image()), "label_voice_female");
    EXPECT_EQ(view->userSpecialIconLeadingConstraint()->constant(), 23);
    // Filled again for a shapeshifted user after a normal one, the icon is back with its picture.
    EXPECT_FALSE(view->userSpecialIcon()->isHidden());
    EXPECT_EQ(bundle->nameOf(view->userSpecialIcon()->image()), "label_shapeshifting-");
    EXPECT_EQ(view->userSpecialIcon()->superview(), view->infoView());

    EXPECT_DOUBLE_EQ(view->getWidthForInfoViewFromNameWidth(n, t, false, 0), n + t + 41);
    EXPECT_EQ(bundle->nameOf(view->userVoiceIcon()->image()), "label_voice_male");
}

TEST_F(InfoViewTest, PillPaintsItsNameWithinItsWidth) {
    double n = view->layoutUserNameLabel("阿狸");
    double width = view->getWidthForInfoViewFromNameWidth(n, view->layoutTitleLabel(std::nullopt, nullptr), false, 2);
    view->setFrame(ui::Rect(0, 0, width, 20));
    view->setBackgroundColor(ui::Color::black());
    EXPECT_DOUBLE_EQ(view->infoView()->frame().size.width, width);
    auto image = ui::Renderer::render(*view, 1);
    ASSERT_TRUE(image);
    int lit = 0;
    for (int x = 0; x < int(n); ++x)
        for (int y = 0; y < 20; ++y)
            if (image->colorAt(x, y).r > 0.5) ++lit;
    EXPECT_GT(lit, 10);  // white glyphs on the black pill
}

// The title's words keep the tag's padding clear on both sides, as the feed's tag does, and
// the tag stays clear of the gender icon before it and the voice icon after it.
TEST_F(InfoViewTest, TitleTagPadsItsText) {
    double n = view->layoutUserNameLabel("阿狸");
    for (const std::string title : {"萌", "大魔王", "话痨·夜猫子"}) {
        SCOPED_TRACE(title);
        double t = view->layoutTitleLabel(title, nullptr);
        double width = view->getWidthForInfoViewFromNameWidth(n, t, false, 1);
        view->setFrame(ui::Rect(0, 0, width, 20));
        view->setBackgroundColor(ui::Color::black());
        view->layoutIfNeeded();
        const ui::Rect tag = view->userTitleBg()->frame();
        EXPECT_TRUE(uitest::within(view->userTitleLabel()->frame(), tag));
        EXPECT_GE(tag.minX(), view->userGenderImageView()->frame().maxX());
        EXPECT_LE(tag.maxX(), view->userVoiceIcon()->frame().minX());
        const auto words = uitest::inkOf(view->userTitleLabel(), *view);
        ASSERT_GT(words.change.pixels, 0) << "the title is painted";
        EXPECT_GE(words.change.bounds.minX() - tag.minX(), TQUserInfoView::kTitlePadding - 1);
        EXPECT_GE(tag.maxX() - words.change.bounds.maxX(), TQUserInfoView::kTitlePadding - 1);
        // Without a picture of its gender the tag still has its pill behind the words.
        EXPECT_GT(uitest::inkOf(view->userTitleBg(), *view).change.pixels, 0);
    }
}

TEST_F(InfoViewTest, LocationPillIsFifteenPlusTheMeasuredText) {
    auto pill = std::make_shared<TQActivityInfoView>(ui::Rect(0, 0, 120, 20));
    pill->awakeFromNib();
    ASSERT_TRUE(pill->infoLabel());
    EXPECT_EQ(pill->infoView()->superview(), pill);
    pill->infoLabel()->setText("旧的");
    EXPECT_EQ(pill->getWidthForInfoViewByLayoutInfoLabelWithStr(std::nullopt), 15);
    EXPECT_EQ(pill->infoLabel()->text(), "旧的");
    const std::string place = "上海市";
    EXPECT_DOUBLE_EQ(pill->getWidthForInfoViewByLayoutInfoLabelWithStr(place),
                     ui::textSize(place, pill->infoLabel()->font()).width + 1 + 15);
    EXPECT_EQ(pill->infoLabel()->text(), place);
}

TEST_F(InfoViewTest, LocationPillDrawsItsWholeTextWhateverItsStartingWidth) {
    const std::string place = "北京市 · 朝阳区";
    // The text alone, drawn by a label with room to spare: what the pill must show after its icon.
    auto reference = std::make_shared<ui::View>(ui::Rect(0, 0, 300, 20));
    reference->setBackgroundColor(ui::Color::black());
    auto plain = std::make_shared<ui::Label>(ui::Rect(0, 0, 300, 20));
    plain->setFont(ui::Font::systemFont(12));
    plain->setTextColor(ui::Color::whiteColor());
    plain->setText(place);
    reference->addSubview(plain);
    auto expected = ui::Renderer::render(*reference, 1);
    ASSERT_TRUE(expected);

    for (double start : {40.0, 100.0, 200.0, 320.0}) {
        auto pill = std::make_shared<TQActivityInfoView>(ui::Rect(0, 0, start, 20));
        pill->awakeFromNib();
        ASSERT_TRUE(pill->infoLabel());
        double width = pill->getWidthForInfoViewByLayoutInfoLabelWithStr(place);
        double textWidth = width - 15;
        EXPECT_DOUBLE_EQ(pill->infoLabel()->frame().size.width, textWidth) << start;
        // The screen sets the pill's width; its label keeps the text's width.
        pill->setFrame(ui::Rect(0, 0, width, 20));
        pill->setBackgroundColor(ui::Color::black());
        EXPECT_DOUBLE_EQ(pill->infoLabel()->frame().size.width, textWidth) << start;
        auto image = ui::Renderer::render(*pill, 1);
        ASSERT_TRUE(image);
        int differing = 0, lit = 0;
        for (int x = 0; x < int(textWidth); ++x) {
            for (int y = 0; y < 20; ++y) {
                auto got = image->colorAt(15 + x, y);
                auto want = expected->colorAt(x, y);
                if (want.r > 0.5) ++lit;
                if (std::abs(got.r - want.r) > 0.05) ++differing;
            }
        }
        EXPECT_GT(lit, 20) << start;
        EXPECT_EQ(differing, 0) << "pill first " << start << " wide";
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/chatkit/XHBubbleTextView.h"
#include "app/chatkit/XHMessageBubbleHelper.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/text/TextLayout.h"
#include "tests/chatkit/ChatCellGallery.h"
#include "tests/chatkit/ChatKitFixture.h"

namespace {

using chatkittest::ChatKitTest;
using XHBubbleDrawingCacheTest = ChatKitTest;

// The largest difference of one premultiplied channel between two paintings of one size.
double largestDifference(const ui::ImagePtr& a, const ui::ImagePtr& b) {
    EXPECT_EQ(a->pixelWidth(), b->pixelWidth());
    EXPECT_EQ(a->pixelHeight(), b->pixelHeight());
    double worst = 0;
    for (int y = 0; y < std::min(a->pixelHeight(), b->pixelHeight()); ++y)
        for (int x = 0; x < std::min(a->pixelWidth(), b->pixelWidth()); ++x) {
            ui::Color p = a->colorAt(x, y), q = b->colorAt(x, y);
            for (auto [u, v] : {std::pair{p.r * p.a, q.r * q.a}, {p.g * p.a, q.g * q.a}, {p.b * p.a, q.b * q.a}, {p.a, q.a}})
                worst = std::max(worst, std::fabs(u - v));
        }
    return worst;
}

// A bubble's text view and a plain rich text view set up alike, side by side in one parent.
struct TextPair {
    std::shared_ptr<ui::View> parent = std::make_shared<ui::View>(ui::Rect(0, 0, 400, 200));
    std::shared_ptr<XHBubbleTextView> bubble = std::make_shared<XHBubbleTextView>();
    std::shared_ptr<kinds::RichTextView> plain = std::make_shared<kinds::RichTextView>();

    TextPair() {
        for (const std::shared_ptr<kinds::RichTextView>& v : {std::static_pointer_cast<kinds::RichTextView>(bubble), plain}) {
            v->setLineSpacing(3);
            v->setFont(ui::Font::systemFont(16));
            parent->addSubview(v);
        }
    }
    void show(const std::string& text, ui::Rect frame) {
        for (const std::shared_ptr<kinds::RichTextView>& v : {std::static_pointer_cast<kinds::RichTextView>(bubble), plain}) {
            v->setAttributedText(XHMessageBubbleHelper::sharedMessageBubbleHelper()->bubbleAttributtedStringWithText(text));
            v->setFrame(frame);
        }
    }
    ui::ImagePtr paint(const std::shared_ptr<kinds::RichTextView>& v) {
        plain->setHidden(v != plain);
        bubble->setHidden(v != bubble);
        return ui::Renderer::render(*parent, 2);
    }
    double difference() { return largestDifference(paint(bubble), paint(plain)); }
};

TEST_F(XHBubbleDrawingCacheTest, TextIsLaidOutOncePerSizeAndPaintsAsAfresh) {
    auto helper = XHMessageBubbleHelper::sharedMessageBubbleHelper();
    const std::string one = "是啊！一起去西湖看雪吧，地址在这里 http://hz.example/xihu 电话13800138000";
    const std::string other = "明天见 👋 不见不散，记得带伞";
    TextPair pair;
    pair.show(one, ui::Rect(14, 12, 176, 90));
    EXPECT_LT(pair.difference(), 2.0 / 255);
    EXPECT_EQ(helper->cachedPictureCount(), 1u);
    pair.paint(pair.bubble);
    EXPECT_EQ(helper->cachedPictureCount(), 1u);  // painted again from the kept picture

    struct Case {
        const char* name;
        std::string text;
        ui::Rect frame;
        size_t pictures;
    };
    const std::vector<Case> cases = {
        {"another text, same size", other, ui::Rect(14, 12, 176, 90), 2},
        {"narrower: wraps anew", one, ui::Rect(14, 12, 120, 90), 3},
        {"lower: fewer lines fit", one, ui::Rect(14, 12, 176, 40), 4},
        {"moved: the same picture", one, ui::Rect(30, 50, 176, 90), 4},
        {"between pixels: drawn afresh", one, ui::Rect(14.25, 12, 176, 90), 4},
        {"back to the first", one, ui::Rect(14, 12, 176, 90), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pair.show(c.text, c.frame);
        EXPECT_LT(pair.difference(), 2.0 / 255);
        EXPECT_EQ(helper->cachedPictureCount(), c.pictures);
    }
    // The text view's own colours and font take part: a change shows.
    pair.bubble->setTextColor(ui::Color::red());
    pair.plain->setTextColor(ui::Color::red());
    EXPECT_LT(pair.difference(), 2.0 / 255);
    EXPECT_EQ(helper->cachedPictureCount(), 5u);
}

TEST_F(XHBubbleDrawingCacheTest, BubbleSizeIsMeasuredOncePerTextFontAndWidth) {
    auto helper = XHMessageBubbleHelper::sharedMessageBubbleHelper();
    // By hand, as the bubble measures: one-line width against the wrapped width.
    auto byHand = [&](const std::string& t, double points) {
        ui::Font font = ui::Font::systemFont(points);
        double w1 = std::round(ui::textSize(t, font).width);
        ui::AttributedString s = helper->bubbleAttributtedStringWithText(t);
        ui::TextAttributes d;
        d.font = font;
        s.setDefaults(d);
        ui::ParagraphStyle p;
        p.lineSpacing = 3;
        s.setParagraphStyle(p);
        ui::Rect r = ui::boundingRect(s, {320 * 0.55, 0});
        return ui::Size{std::min(w1, std::ceil(r.width())) + 42, std::ceil(r.height()) + 16};
    };
    const std::string shortText = "你好", longText = "今天下雪了，我们一起去西湖边走走吧，顺便拍几张照片，晚上再去吃火锅好不好？";
    EXPECT_EQ(XHMessageBubbleView::neededSizeForText(shortText), byHand(shortText, 16));
    EXPECT_EQ(XHMessageBubbleView::neededSizeForText(longText), byHand(longText, 16));
    EXPECT_EQ(XHMessageBubbleView::neededSizeForText(longText), byHand(longText, 16));
    EXPECT_EQ(helper->cachedSizeCount(), 2u);

    // Another appearance font measures anew; going back finds the first answers.
    XHMessageBubbleView::setAppearanceFont(ui::Font::systemFont(20));
    EXPECT_EQ(XHMessageBubbleView::neededSizeForText(longText), byHand(longText, 20));
    EXPECT_GT(XHMessageBubbleView::neededSizeForText(longText).height, byHand(longText, 16).height);
    XHMessageBubbleView::setAppearanceFont(ui::Font::systemFont(16));
    EXPECT_EQ(XHMessageBubbleView::neededSizeForText(longText), byHand(longText, 16));
    EXPECT_EQ(helper->cachedSizeCount(), 3u);
}

TEST_F(XHBubbleDrawingCacheTest, AReusedCellPaintsExactlyLikeAFreshOne) {
    // Each row shown in a cell that showed another row before, against a new cell for it:
    // nothing of the earlier row (its text, photo, bubble or size) may stay.
    auto rows = chatkittest::chatGallery();
    auto paint = [&](const std::shared_ptr<XHMessageTableViewCell>& cell) {
        window->layoutIfNeeded();
        return ui::Renderer::render(*cell, 2);
    };
    std::vector<ui::ImagePtr> fresh;
    for (const auto& row : rows) {
        auto cell = cellFor(row.message, row.timestamp);
        fresh.push_back(paint(cell));
        cell->removeFromSuperview();
    }
    auto reused = cellFor(rows.back().message, rows.back().timestamp);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].message->text().empty() ? "media row " + std::to_string(i) : rows[i].message->text());
        cellFor(rows[i].message, rows[i].timestamp, reused);
        EXPECT_LT(largestDifference(paint(reused), fresh[i]), 2.0 / 255);
    }
    // The photo and location rows in turn, twice round, each time with its own picture.
    for (int round = 0; round < 2; ++round)
        for (size_t i : {size_t(6), size_t(7)}) {
            cellFor(rows[i].message, rows[i].timestamp, reused);
            EXPECT_LT(largestDifference(paint(reused), fresh[i]), 2.0 / 255);
        }
}

TEST_F(XHBubbleDrawingCacheTest, APhotoBubbleShowsItsOwnPictureNotAnEarlier) {
    auto view = std::make_shared<XHBubblePhotoImageView>(ui::Rect(0, 0, 120, 130));
    auto at = [](const ui::ImagePtr& image) { return image->colorAt(120, 130); };  // the middle, at scale 2
    view->configureMessagePhoto(ui::Image::filled({600, 650}, 1, ui::Color::red()), std::nullopt, std::nullopt, 0);
    auto red = ui::Renderer::render(*view, 2);
    EXPECT_GT(at(red).r, 0.9);
    EXPECT_EQ(largestDifference(ui::Renderer::render(*view, 2), red), 0);

    // A new picture of the same size (made after the first is gone), the other side, and
    // another size: each painted from its own picture and shape.
    view->configureMessagePhoto(ui::Image::filled({600, 650}, 1, ui::Color::blue()), std::nullopt, std::nullopt, 0);
    auto blue = ui::Renderer::render(*view, 2);
    EXPECT_GT(at(blue).b, 0.9);
    EXPECT_LT(at(blue).r, 0.1);
    auto picture = view->messagePhoto();
    view->configureMessagePhoto(picture, std::nullopt, std::nullopt, 1);
    auto left = ui::Renderer::render(*view, 2);
    EXPECT_LT(left->colorAt(2 * 116, 2 * 26).a, 0.5);  // no pointer on the right any more
    EXPECT_GT(left->colorAt(2 * 4, 2 * 26).a, 0.9);    // but on the left
    view->setFrame(ui::Rect(0, 0, 100, 100));
    auto smaller = ui::Renderer::render(*view, 2);
    EXPECT_EQ(smaller->pixelWidth(), 200);
    EXPECT_LT(smaller->colorAt(2 * 100 - 2 * 3, 2 * 50).a, 0.5);  // the right band of the new size
    EXPECT_GT(smaller->colorAt(2 * 50, 2 * 50).b, 0.9);
}

}  // namespace

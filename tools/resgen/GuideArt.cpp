#include "tools/resgen/GuideArt.h"

#include "platform/ui/image/Image.h"
#include "platform/ui/text/Font.h"
#include "tools/resgen/Paint.h"

namespace resgen {

namespace {

struct Guide {
    const char* name;
    const char* title;
    const char* text;
    double hue;         // the skill family's colour (the cards' own), or the accent's
    bool pointsDown;    // an arrow towards the input bar's lower right
    double cardTop;     // where the card starts, as a share of the height: clear of the hole and
                        // of the nodding hand the guide shows under a hole near the top
};

constexpr Guide kGuides[] = {
    {"guide_chat_skill_clear", "净化技能", "点一下右下角的技能按钮，\n就能清除对方身上的效果", 0.47, true, 0.3},
    {"guide_chat_skill_head", "头饰技能", "点一下右下角的技能按钮，\n给对方戴上一顶会动的头饰", 0.105, true, 0.3},
    {"guide_chat_skill_voice", "语音技能", "点一下右下角的技能按钮，\n给对方换上一段自动回复语音", 0.74, true, 0.3},
    {"guide_chat_skill_name", "称号技能", "点一下右下角的技能按钮，\n送给对方一个专属称号", 0.965, true, 0.3},
    {"guide_chat_1", "更多功能", "点右下角的加号，\n发照片、拍摄或者使用卡片技能", 0.35, true, 0.3},
    {"guide_chat_2", "使用技能", "点一下你的卡片技能，\n对聊天的对方施展", 0.35, true, 0.3},
    {"guide_send", "变身发布", "点一下这枚硬币，\n用卡片的形象发布动态", 0.35, false, 0.3},
    {"guide_mine", "我的头像", "点一下头像，\n换一张属于你的照片", 0.35, false, 0.45},
};

ui::ImagePtr guide(const Guide& guide) {
    const double w = kGuideWidth, h = kGuideHeight;
    return ui::Image::draw({w, h}, 2, [&](ui::GraphicsContext& g) {
        g.setFillColor(ui::Color::black().withAlpha(0.62));
        g.fillRect(ui::Rect(0, 0, w, h));
        ui::Rect card(40, h * guide.cardTop, w - 80, 150);
        auto panel = ui::BezierPath::roundedRect(card, 14);
        // Deep tones of the family so the white text reads on every one of them.
        paint::linearGradient(g, panel, card.origin, {card.origin.x, card.origin.y + card.size.height},
                              {{0, ui::Color::hsb(guide.hue, 0.75, 0.62, 0.96)}, {1, ui::Color::hsb(guide.hue, 0.8, 0.42, 0.96)}});
        paint::centredText(g, guide.title, ui::Rect(card.origin.x, card.origin.y + 18, card.size.width, 30), 20, true,
                           ui::Color::whiteColor());
        g.drawText(guide.text, ui::Rect(card.origin.x + 16, card.origin.y + 62, card.size.width - 32, 70),
                   ui::Font::systemFont(15), ui::Color::whiteColor(), ui::TextAlignment::Center, ui::LineBreakMode::WordWrap, 0);
        if (!guide.pointsDown) return;
        // An arc pointing down to the button at the lower right.
        ui::BezierPath arrow;
        arrow.moveTo({w * 0.62, card.origin.y + card.size.height + 14});
        arrow.curveTo({w - 44, h - 90}, {w * 0.8, card.origin.y + card.size.height + 40}, {w - 30, h - 200});
        arrow.setLineWidth(3);
        arrow.setLineCap(ui::LineCap::Round);
        g.setStrokeColor(ui::Color::whiteColor().withAlpha(0.85));
        g.strokePath(arrow);
        ui::BezierPath head;
        head.moveTo({w - 44, h - 78});
        head.lineTo({w - 53, h - 96});
        head.lineTo({w - 35, h - 94});
        head.close();
        g.setFillColor(ui::Color::whiteColor().withAlpha(0.85));
        g.fillPath(head);
    });
}

}  // namespace

void makeGuideArt(BundleWriter& out) {
    for (const auto& entry : kGuides) out.writeRetinaPNG(entry.name, guide(entry));
    // Dims the keyboard view while a guide stands over it.
    out.writeRetinaPNG("guide_bg", ui::Image::filled({kGuideWidth, 216}, 2, ui::Color::black().withAlpha(0.62)));
}

}  // namespace resgen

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
    double hue;
};

constexpr Guide kGuides[] = {
    {"guide_chat_skill_clear", "净化技能", "点一下右下角的技能按钮，\n就能清除对方身上的效果", 0.5},
    {"guide_chat_skill_head", "头饰技能", "点一下右下角的技能按钮，\n给对方戴上一顶会动的头饰", 0.11},
    {"guide_chat_skill_voice", "语音技能", "点一下右下角的技能按钮，\n给对方换上一段自动回复语音", 0.58},
    {"guide_chat_skill_name", "称号技能", "点一下右下角的技能按钮，\n送给对方一个专属称号", 0.95},
};

ui::ImagePtr guide(const Guide& guide) {
    const double w = kGuideWidth, h = kGuideHeight;
    return ui::Image::draw({w, h}, 2, [&](ui::GraphicsContext& g) {
        g.setFillColor(ui::Color::black().withAlpha(0.62));
        g.fillRect(ui::Rect(0, 0, w, h));
        ui::Rect card(40, h * 0.3, w - 80, 150);
        auto panel = ui::BezierPath::roundedRect(card, 14);
        paint::linearGradient(g, panel, card.origin, {card.origin.x, card.origin.y + card.size.height},
                              {{0, ui::Color::hsb(guide.hue, 0.35, 0.98, 0.95)}, {1, ui::Color::hsb(guide.hue, 0.55, 0.85, 0.95)}});
        paint::centredText(g, guide.title, ui::Rect(card.origin.x, card.origin.y + 18, card.size.width, 30), 20, true,
                           ui::Color::whiteColor());
        g.drawText(guide.text, ui::Rect(card.origin.x + 16, card.origin.y + 62, card.size.width - 32, 70),
                   ui::Font::systemFont(15), ui::Color::whiteColor(), ui::TextAlignment::Center, ui::LineBreakMode::WordWrap, 0);
        // A dashed arc pointing down to the skill button at the lower right.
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
}

}  // namespace resgen

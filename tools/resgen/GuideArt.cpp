#include "tools/resgen/GuideArt.h"

#include "platform/ui/image/Image.h"
#include "platform/ui/text/Font.h"
#include "tools/resgen/IconArt.h"
#include "tools/resgen/Paint.h"

namespace resgen {

namespace {

struct Guide {
    const char* name;
    const char* title;  // none: the sheet alone
    const char* text;
    double hue;         // the skill family's colour (the cards' own), or the accent's
    bool pointsDown;    // an arrow towards the input bar's lower right
    double cardTop;     // where the card starts, as a share of the height: clear of the hole and
                        // of the nodding hand the guide shows under a hole near the top
};

constexpr Guide kGuides[] = {
    {"guide_chat_1", "更多功能", "点右下角的加号，\n发照片、拍摄或者使用卡片技能", 0.35, true, 0.3},
    // The second step's hole is the skill item in the open share panel, with the hand over it.
    {"guide_chat_2", "使用技能", "点一下你的卡片技能，\n对聊天的对方施展", 0.35, false, 0.3},
    {"guide_send", nullptr, nullptr, 0.35, false, 0.3},
    {"guide_mine", "我的头像", "点一下头像，\n换一张属于你的照片", 0.35, false, 0.45},
};

ui::ImagePtr guide(const Guide& guide) {
    const double w = kGuideWidth, h = kGuideHeight;
    return ui::Image::draw({w, h}, 2, [&](ui::GraphicsContext& g) {
        g.setFillColor(ui::Color::black().withAlpha(0.62));
        g.fillRect(ui::Rect(0, 0, w, h));
        if (!guide.title) return;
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

// The chat guide's second button: the share panel's skill item lit up over the dimmed sheet,
// the icon of the card's skill in a white ring with the item's title under it.
ui::ImagePtr skillItemButton(const ui::ImagePtr& icon) {
    return ui::Image::draw({kSkillButtonWidth, kSkillButtonHeight}, 2, [&](ui::GraphicsContext& g) {
        g.setFillColor(ui::Color::whiteColor().withAlpha(0.35));
        g.fillPath(ui::BezierPath::ovalInRect(ui::Rect(0, 0, 60, 60)));
        if (icon) g.drawImage(*icon, ui::Rect(3, 3, 54, 54));
        auto ring = ui::BezierPath::ovalInRect(ui::Rect(1.5, 1.5, 57, 57));
        ring.setLineWidth(2);
        g.setStrokeColor(ui::Color::whiteColor());
        g.strokePath(ring);
        paint::centredText(g, "技能", ui::Rect(0, 60, 60, 15), 12, true, ui::Color::whiteColor());
    });
}

}  // namespace

void makeGuideArt(BundleWriter& out) {
    for (const auto& entry : kGuides) out.writeRetinaPNG(entry.name, guide(entry));
    for (const char* skill : {"skill_clear", "skill_head", "skill_voice", "skill_name"})
        out.writeRetinaPNG(std::string("guide_chat_") + skill, skillItemButton(skillMenuIcon(skill)));
    // Dims the keyboard view while a guide stands over it.
    out.writeRetinaPNG("guide_bg", ui::Image::filled({kGuideWidth, 216}, 2, ui::Color::black().withAlpha(0.62)));
}

}  // namespace resgen

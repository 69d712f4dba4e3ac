#pragma once

#include <string>

#include "platform/ui/text/Font.h"
#include "platform/ui/view/View.h"

namespace kinds {

// A pill-shaped label: the text on a rounded badge of its own colour, the pill sized to the
// text and centred in the view's frame. An empty text shows nothing.
class BadgeView : public ui::View {
public:
    static constexpr double kHorizontalPadding = 6;
    static constexpr double kVerticalPadding = 1;

    explicit BadgeView(ui::Rect frame = {});

    const std::string& badgeText() const { return text_; }
    std::string drawnText() const override { return text_; }
    void setBadgeText(std::string text);
    ui::Color badgeColor() const { return badgeColor_; }
    void setBadgeColor(ui::Color c);
    ui::Color textColor() const { return textColor_; }
    void setTextColor(ui::Color c);
    const ui::Font& font() const { return font_; }
    void setFont(ui::Font f);

    // The pill in the view's bounds.
    ui::Rect pillRect() const;
    ui::Size sizeThatFits(ui::Size size) const override;
    void drawRect(ui::GraphicsContext& context, ui::Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    ui::Size pillSize() const;

    std::string text_;
    ui::Color badgeColor_ = ui::Color::red();
    ui::Color textColor_ = ui::Color::whiteColor();
    ui::Font font_ = ui::Font::systemFont(13);
};

}  // namespace kinds

#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/text/AttributedString.h"
#include "platform/ui/view/View.h"

namespace kinds {

// Shows attributed text laid out by Pango (the same layout labels measure with), wrapped in
// the bounds less the insets. Runs with a link attribute are drawn in the link colour and
// reported to the link handler when tapped. The text cannot be selected or edited and has
// no edit menu.
class RichTextView : public ui::View {
public:
    explicit RichTextView(ui::Rect frame = {});

    const ui::AttributedString& attributedText() const { return text_; }
    void setAttributedText(ui::AttributedString text);
    // Plain text in the view's font and colour.
    void setText(const std::string& text);
    const ui::Font& font() const { return font_; }
    void setFont(ui::Font f);
    ui::Color textColor() const { return textColor_; }
    void setTextColor(ui::Color c);
    ui::Color linkColor() const { return linkColor_; }
    void setLinkColor(ui::Color c);
    // Extra points between lines (overrides the string's own paragraph spacing when set).
    double lineSpacing() const { return lineSpacing_.value_or(text_.paragraphStyle().lineSpacing); }
    void setLineSpacing(double spacing);
    ui::EdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(ui::EdgeInsets e);
    bool isSelectable() const { return false; }
    bool isEditable() const { return false; }

    void setLinkHandler(std::function<void(const std::string& link)> handler) { linkHandler_ = std::move(handler); }
    // The link under a point of the view, if any.
    std::optional<std::string> linkAtPoint(ui::Point p) const;

    // What is drawn: the text with the view's defaults filled in.
    ui::AttributedString effectiveText() const;
    // The size `text` needs within `width` (height unlimited), rounded up to whole points.
    static ui::Size sizeForAttributedString(const ui::AttributedString& text, double width);

    ui::Size sizeThatFits(ui::Size size) const override;
    void drawRect(ui::GraphicsContext& context, ui::Rect rect) override;
    bool hasCustomDrawing() const override { return true; }
    std::string drawnText() const override { return text_.string(); }
    void didMoveToSuperview() override { attachTap(); }

private:
    ui::Rect textRect() const;
    // Views cannot take recognisers while being made, so the tap joins on first use.
    void attachTap();

    ui::AttributedString text_;
    ui::Font font_ = ui::Font::systemFont(16);
    ui::Color textColor_ = ui::Color::black();
    ui::Color linkColor_ = ui::Color::rgb(0, 122, 255);
    std::optional<double> lineSpacing_;
    ui::EdgeInsets inset_{8, 0, 8, 0};
    std::function<void(const std::string&)> linkHandler_;
};

}  // namespace kinds

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controller/NibAwakable.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/view/View.h"

namespace ui {

class Image;
class Button;

// A row of a table: a content view (where cells put their subviews), a default text label
// and image, an accessory (disclosure chevron or checkmark) and a reuse identifier.
class TableViewCell : public View, public NibAwakable {
public:
    enum class Style { Default, Value1, Value2, Subtitle };
    enum class SelectionStyle { None, Blue, Gray, Default };
    enum class Accessory { None, DisclosureIndicator, Checkmark };

    explicit TableViewCell(Style style = Style::Default, std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
    Style style() const { return style_; }

    const std::shared_ptr<View>& contentView();
    // The default text, detail text and image (drawn by the cell when set).
    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); setNeedsDisplay(); }
    const std::string& detailText() const { return detail_; }
    std::string drawnText() const override { return detail_.empty() ? text_ : text_ + "\n" + detail_; }
    void setDetailText(std::string t) { detail_ = std::move(t); setNeedsDisplay(); }
    Font textFont() const { return font_; }
    void setTextFont(Font f) { font_ = f; setNeedsDisplay(); }
    Color textColor() const { return textColor_; }
    void setTextColor(Color c) { textColor_ = c; setNeedsDisplay(); }
    const std::shared_ptr<const Image>& image() const { return image_; }
    void setImage(std::shared_ptr<const Image> i) { image_ = std::move(i); setNeedsDisplay(); }
    // The standard parts can be hidden by cells that draw everything themselves.
    bool standardPartsHidden() const { return standardHidden_; }
    void setStandardPartsHidden(bool h) { standardHidden_ = h; setNeedsDisplay(); }

    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle s) { selectionStyle_ = s; }
    Accessory accessoryType() const { return accessory_; }
    void setAccessoryType(Accessory a);
    // Where the accessory is drawn, at the right edge (empty without one). The content view
    // ends short of it, so what is laid out against the content view's right edge, the detail
    // text included, stays clear of it.
    Rect accessoryRect() const;
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h, bool animated = false);
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> v) { selectedBackgroundView_ = std::move(v); }

    // Called when the table hands the cell out again; overrides call the base.
    virtual void prepareForReuse();

    // Cells can be first responders (for the edit menu).
    bool canBecomeFirstResponder() const override { return firstResponderAllowed_; }
    void setCanBecomeFirstResponder(bool c) { firstResponderAllowed_ = c; }

    // The swipe-to-delete confirmation button, while shown.
    const std::shared_ptr<Button>& deleteConfirmationButton() const { return deleteButton_; }
    bool showingDeleteConfirmation() const { return deleteButton_ != nullptr; }

    // The spacing the content keeps from the edges (8 points each side by default).
    EdgeInsets layoutMargins() const { return layoutMargins_; }
    void setLayoutMargins(EdgeInsets m) { layoutMargins_ = m; setNeedsLayout(); }
    void layoutSubviews() override;
    void willMoveToSuperview(const std::shared_ptr<View>& superview) override;
    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    friend class TableView;
    void setSeparator(std::optional<Color> color, EdgeInsets inset) {
        separatorColor_ = color;
        separatorInset_ = inset;
    }
    void showDeleteConfirmation(const std::string& title, std::function<void()> onDelete);
    void hideDeleteConfirmation();
    void attachContentView();
    // The content view's frame: the bounds less the accessory's column.
    Rect contentFrame() const;

    std::string reuseIdentifier_;
    Style style_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    std::string text_, detail_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::black();
    std::shared_ptr<const Image> image_;
    bool standardHidden_ = false;
    SelectionStyle selectionStyle_ = SelectionStyle::Default;
    Accessory accessory_ = Accessory::None;
    bool selected_ = false, highlighted_ = false;
    bool firstResponderAllowed_ = false;
    std::shared_ptr<Button> deleteButton_;
    std::optional<Color> separatorColor_;
    EdgeInsets separatorInset_;
    EdgeInsets layoutMargins_{8, 8, 8, 8};
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

}  // namespace ui

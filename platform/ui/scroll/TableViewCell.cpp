/*
 * Lays out and paints one table row from two kinds of parts: real subviews (background, content
 * view, delete button) and text, image, accessory mark and separator, which drawRect paints
 * directly. accessoryRect is the base of the geometry: contentFrame derives from it, and layout,
 * drawing and the delete button's slide all go through contentFrame, so they agree on where the
 * content ends. Setters store state and request a redraw, or a layout too where widths change. The
 * content view is created in the constructor but attached later, so code that places it calls
 * attachContentView first.
 */
#include "platform/ui/scroll/TableViewCell.h"

#include <algorithm>

#include "platform/ui/control/Button.h"
#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/text/TextLayout.h"

namespace ui {

TableViewCell::TableViewCell(Style style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)), reuseIdentifier_(std::move(reuseIdentifier)), style_(style) {
    setBackgroundColor(Color::whiteColor());
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

// Views cannot take subviews while they are being made, so the content view joins on first use.
void TableViewCell::attachContentView() {
    if (contentView_->superview()) return;
    contentView_->setFrame(contentFrame());
    // Index 1 keeps the content above a background view that was attached earlier; without one it
    // goes to the bottom, so subviews already added stay on top of it.
    insertSubview(contentView_, backgroundView_ && backgroundView_->superview() ? 1 : 0);
}

const std::shared_ptr<View>& TableViewCell::contentView() {
    attachContentView();
    return contentView_;
}

// Covers cells whose contentView() was never asked for: they still have it in place once they join
// a table.
void TableViewCell::willMoveToSuperview(const std::shared_ptr<View>&) { attachContentView(); }

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    setNeedsDisplay();
}

void TableViewCell::setHighlighted(bool h, bool) {
    highlighted_ = h;
    setNeedsDisplay();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> v) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (backgroundView_) {
        // The frame is set here as well as in layoutSubviews, so a new background fills the cell
        // before the next layout. Index 0 puts it beneath the content view.
        backgroundView_->setFrame(bounds());
        insertSubview(backgroundView_, 0);
    }
}

namespace {

// The accessories' marks: a grey chevron and a blue checkmark, 15 points in from the right edge,
// with 10 points between them and the content.
constexpr double kAccessoryMargin = 15;
constexpr double kAccessoryGap = 10;
const Size kChevronSize{8, 13};
const Size kCheckmarkSize{14, 11};
const Color kChevronColor = Color::rgb(199, 199, 204);
const Color kCheckmarkColor = Color::rgb(0, 122, 255);

}  // namespace

void TableViewCell::setAccessoryType(Accessory a) {
    if (a == accessory_) return;
    accessory_ = a;
    // The accessory changes the content view's width, which needs a layout, and the mark itself is
    // painted in drawRect, which needs a redraw.
    setNeedsLayout();
    setNeedsDisplay();
}

// Centres the mark vertically and measures from the right edge. In a 320 by 44 cell the chevron
// gets x = 320 - 15 - 8 = 297 and y = (44 - 13) / 2 = 15.5.
Rect TableViewCell::accessoryRect() const {
    Rect b = bounds();
    Size s;
    switch (accessory_) {
    case Accessory::None: return Rect();
    case Accessory::DisclosureIndicator: s = kChevronSize; break;
    case Accessory::Checkmark: s = kCheckmarkSize; break;
    }
    return Rect(b.width() - kAccessoryMargin - s.width, (b.height() - s.height) / 2, s.width, s.height);
}

Rect TableViewCell::contentFrame() const {
    Rect b = bounds();
    if (accessory_ == Accessory::None) return b;
    // With the chevron at x = 297 the content is 287 wide. A cell narrower than 33 points (15 + 8
    // + 10) would give a negative width, hence the floor at zero.
    return Rect(b.x(), b.y(), std::max(0.0, accessoryRect().x() - kAccessoryGap), b.height());
}

// Clears the passing state only: text, image, accessory and background survive, so whoever refills
// the cell must set them again. The flags are written directly, so overrides of setSelected and
// setHighlighted do not run.
void TableViewCell::prepareForReuse() {
    hideDeleteConfirmation();
    selected_ = false;
    highlighted_ = false;
    setNeedsDisplay();
}

void TableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> onDelete) {
    // Removes an earlier button first, so a second call replaces it instead of stacking another on
    // top.
    hideDeleteConfirmation();
    auto font = Font::systemFont(17);
    // The title gets 30 points of padding in all, with 82 as the least width: a title 40 wide
    // gives 82, one 60 wide gives 90.
    double w = std::max(82.0, textSize(title, font).width + 30);
    Rect b = bounds();
    deleteButton_ = std::make_shared<Button>(Rect(b.width() - w, 0, w, b.height()));
    deleteButton_->setBackgroundColor(Color::rgb(255, 59, 48));
    deleteButton_->setTitle(title);
    deleteButton_->setTitleFont(font);
    // The callback is copied into the action, so it does not depend on the caller's copy; an empty
    // one makes the tap do nothing.
    deleteButton_->addAction("commitDelete", [onDelete](const std::shared_ptr<Control>&) {
        if (onDelete) onDelete();
    }, ControlEvent::TouchUpInside);
    attachContentView();
    // The content slides left by the button's width and keeps its size, so its left part leaves
    // the bounds rather than being squeezed.
    contentView_->setFrame(contentFrame().offsetBy(-w, 0));
    addSubview(deleteButton_);
}

void TableViewCell::hideDeleteConfirmation() {
    // Without a button the content view is already at its normal frame, so prepareForReuse can
    // call this unconditionally.
    if (!deleteButton_) return;
    deleteButton_->removeFromSuperview();
    deleteButton_.reset();
    contentView_->setFrame(contentFrame());
}

void TableViewCell::layoutSubviews() {
    attachContentView();
    Rect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (deleteButton_) {
        // The width chosen from the title is kept; only the position and height follow the new
        // bounds. The content must be shifted again here, or a layout pass would slide it back
        // under the button.
        double w = deleteButton_->frame().width();
        deleteButton_->setFrame(Rect(b.width() - w, 0, w, b.height()));
        contentView_->setFrame(contentFrame().offsetBy(-w, 0));
    } else {
        contentView_->setFrame(contentFrame());
    }
}

// Paints back to front: selection fill, separator, accessory, then image and texts, so the fill
// cannot cover what follows. The dirty rectangle is ignored and the whole cell is painted.
void TableViewCell::drawRect(GraphicsContext& context, Rect) {
    Rect b = bounds();
    // A selected background view, once set, replaces this grey fill.
    if ((selected_ || highlighted_) && selectionStyle_ != SelectionStyle::None && !selectedBackgroundView_) {
        context.setFillColor(Color::white(0.85));
        context.fillRect(b);
    }
    if (separatorColor_) {
        context.setFillColor(*separatorColor_);
        context.fillRect(Rect(separatorInset_.left, b.height() - 0.5,
                              b.width() - separatorInset_.left - separatorInset_.right, 0.5));
    }
    if (accessory_ != Accessory::None) {
        Rect a = accessoryRect();
        BezierPath mark;
        if (accessory_ == Accessory::DisclosureIndicator) {
            mark.moveTo(Point{a.x() + 1, a.y() + 1});
            mark.lineTo(Point{a.maxX() - 1.5, a.midY()});
            mark.lineTo(Point{a.x() + 1, a.maxY() - 1});
            context.setStrokeColor(kChevronColor);
        } else {
            mark.moveTo(Point{a.x() + 1, a.midY()});
            mark.lineTo(Point{a.x() + 5, a.maxY() - 1});
            mark.lineTo(Point{a.maxX() - 1, a.y() + 1});
            context.setStrokeColor(kCheckmarkColor);
        }
        mark.setLineWidth(2);
        mark.setLineCap(LineCap::Round);
        mark.setLineJoin(LineJoin::Round);
        context.strokePath(mark);
    }
    // Comes after the accessory and separator, so cells that hide the standard parts still get
    // those two.
    if (standardHidden_) return;
    // Texts end at the margin, or against the accessory where there is one.
    const double right = accessory_ == Accessory::None ? b.width() - 15 : contentFrame().maxX();
    double x = 15;
    if (image_) {
        Size s = image_->size();
        context.drawImage(*image_, Rect(x, (b.height() - s.height) / 2, s.width, s.height));
        // The texts start after the image and another margin: an image 29 wide moves x from 15 to
        // 59.
        x += s.width + 15;
    }
    if (!text_.empty()) {
        double h = font_.lineHeight();
        // Only a subtitle cell with a detail stacks its lines, the text ending at the middle and
        // the detail starting there. With height 44 and a line of 20, y is 2 then, and 12 when
        // centred.
        double y = detail_.empty() || style_ != Style::Subtitle ? (b.height() - h) / 2 : b.height() / 2 - h;
        context.drawText(text_, Rect(x, y, right - x, h), font_, textColor_, TextAlignment::Left,
                         LineBreakMode::TruncateTail, 1);
    }
    if (!detail_.empty()) {
        auto f = Font::systemFont(style_ == Style::Subtitle ? 12 : 17);
        double h = f.lineHeight();
        if (style_ == Style::Subtitle)
            context.drawText(detail_, Rect(x, b.height() / 2, right - x, h), f, Color::gray(),
                             TextAlignment::Left, LineBreakMode::TruncateTail, 1);
        else
            context.drawText(detail_, Rect(x, (b.height() - h) / 2, right - x, h), f, Color::gray(),
                             TextAlignment::Right, LineBreakMode::TruncateTail, 1);
    }
}

}  // namespace ui

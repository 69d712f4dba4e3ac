#include "platform/ui/scroll/TableViewCell.h"

#include "platform/ui/control/Button.h"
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
    contentView_->setFrame(bounds());
    insertSubview(contentView_, backgroundView_ && backgroundView_->superview() ? 1 : 0);
}

const std::shared_ptr<View>& TableViewCell::contentView() {
    attachContentView();
    return contentView_;
}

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
        backgroundView_->setFrame(bounds());
        insertSubview(backgroundView_, 0);
    }
}

void TableViewCell::prepareForReuse() {
    hideDeleteConfirmation();
    selected_ = false;
    highlighted_ = false;
    setNeedsDisplay();
}

void TableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> onDelete) {
    hideDeleteConfirmation();
    auto font = Font::systemFont(17);
    double w = std::max(82.0, textSize(title, font).width + 30);
    Rect b = bounds();
    deleteButton_ = std::make_shared<Button>(Rect(b.width() - w, 0, w, b.height()));
    deleteButton_->setBackgroundColor(Color::rgb(255, 59, 48));
    deleteButton_->setTitle(title);
    deleteButton_->setTitleFont(font);
    deleteButton_->addAction("commitDelete", [onDelete](const std::shared_ptr<Control>&) {
        if (onDelete) onDelete();
    }, ControlEvent::TouchUpInside);
    attachContentView();
    contentView_->setFrame(b.offsetBy(-w, 0));
    addSubview(deleteButton_);
}

void TableViewCell::hideDeleteConfirmation() {
    if (!deleteButton_) return;
    deleteButton_->removeFromSuperview();
    deleteButton_.reset();
    contentView_->setFrame(bounds());
}

void TableViewCell::layoutSubviews() {
    attachContentView();
    Rect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (deleteButton_) {
        double w = deleteButton_->frame().width();
        deleteButton_->setFrame(Rect(b.width() - w, 0, w, b.height()));
        contentView_->setFrame(b.offsetBy(-w, 0));
    } else {
        contentView_->setFrame(b);
    }
}

void TableViewCell::drawRect(GraphicsContext& context, Rect) {
    Rect b = bounds();
    if ((selected_ || highlighted_) && selectionStyle_ != SelectionStyle::None && !selectedBackgroundView_) {
        context.setFillColor(Color::white(0.85));
        context.fillRect(b);
    }
    if (separatorColor_) {
        context.setFillColor(*separatorColor_);
        context.fillRect(Rect(separatorInset_.left, b.height() - 0.5,
                              b.width() - separatorInset_.left - separatorInset_.right, 0.5));
    }
    if (standardHidden_) return;
    double x = 15;
    if (image_) {
        Size s = image_->size();
        context.drawImage(*image_, Rect(x, (b.height() - s.height) / 2, s.width, s.height));
        x += s.width + 15;
    }
    if (!text_.empty()) {
        double h = font_.lineHeight();
        double y = detail_.empty() || style_ != Style::Subtitle ? (b.height() - h) / 2 : b.height() / 2 - h;
        context.drawText(text_, Rect(x, y, b.width() - x - 15, h), font_, textColor_, TextAlignment::Left,
                         LineBreakMode::TruncateTail, 1);
    }
    if (!detail_.empty()) {
        auto f = Font::systemFont(style_ == Style::Subtitle ? 12 : 17);
        double h = f.lineHeight();
        if (style_ == Style::Subtitle)
            context.drawText(detail_, Rect(x, b.height() / 2, b.width() - x - 15, h), f, Color::gray(),
                             TextAlignment::Left, LineBreakMode::TruncateTail, 1);
        else
            context.drawText(detail_, Rect(x, (b.height() - h) / 2, b.width() - x - 15, h), f, Color::gray(),
                             TextAlignment::Right, LineBreakMode::TruncateTail, 1);
    }
}

}  // namespace ui

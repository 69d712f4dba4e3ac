/*
 * Builds a conversation row in code and recycles it through the table's reuse queue. Cells must
 * come from make(): the constructor only sets the size, and the unread count accessors and
 * prepareForReuse() use parts that are null until make() has filled them. The table gets them
 * through the registered factory or the dequeue helper, which both end in make().
 */
#include "platform/kinds/cell/ConversationCell.h"

namespace kinds {

ConversationCell::ConversationCell() : ui::TableViewCell(Style::Default, kIdentifier) {
    setFrame(ui::Rect(0, 0, 320, kHeight));
}

std::shared_ptr<ConversationCell> ConversationCell::make() {
    auto cell = std::make_shared<ConversationCell>();
    const double w = cell->bounds().width();
    auto content = cell->contentView();
    cell->avatarImageView_ = std::make_shared<ui::ImageView>(ui::Rect(10, 9, 50, 50));
    cell->avatarImageView_->setClipsToBounds(true);
    cell->avatarImageView_->layer().setCornerRadius(4);
    cell->avatarImageView_->setBackgroundColor(ui::Color::white(0.9, 1));
    content->addSubview(cell->avatarImageView_);

    // Ends where the time begins: at width 320 it is 160 wide, from 70 to 230. When the cell
    // widens, the name stretches and the time keeps to the right edge.
    cell->nameLabel_ = std::make_shared<ui::Label>(ui::Rect(70, 12, w - 70 - 90, 22));
    cell->nameLabel_->setFont(ui::Font::systemFont(16));
    cell->nameLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    content->addSubview(cell->nameLabel_);

    cell->messageLabel_ = std::make_shared<ui::Label>(ui::Rect(70, 38, w - 70 - 15, 18));
    cell->messageLabel_->setFont(ui::Font::systemFont(13));
    cell->messageLabel_->setTextColor(ui::Color::rgb(142, 142, 147));
    cell->messageLabel_->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    cell->messageLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    content->addSubview(cell->messageLabel_);

    cell->timestampLabel_ = std::make_shared<ui::Label>(ui::Rect(w - 90, 12, 80, 18));
    cell->timestampLabel_->setFont(ui::Font::systemFont(12));
    cell->timestampLabel_->setTextColor(ui::Color::rgb(142, 142, 147));
    cell->timestampLabel_->setTextAlignment(ui::TextAlignment::Right);
    cell->timestampLabel_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    content->addSubview(cell->timestampLabel_);

    cell->badge_ = CountBadge::onView(cell->avatarImageView_, 0);
    // The badge reaches past the avatar's top and right edges, so clipping would cut it off.
    cell->avatarImageView_->setClipsToBounds(false);
    return cell;
}

void ConversationCell::registerCellToTableView(ui::TableView& table) {
    table.registerCellFactory(kIdentifier, [] { return std::static_pointer_cast<ui::TableViewCell>(make()); });
}

std::shared_ptr<ConversationCell> ConversationCell::dequeueOrCreateCellByTableView(ui::TableView& table) {
    // The cast also gives null for a cell of another class under this identifier, and a new one is
    // made.
    if (auto cell = std::dynamic_pointer_cast<ConversationCell>(table.dequeueReusableCellWithIdentifier(kIdentifier)))
        return cell;
    return make();
}

void ConversationCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    avatarImageView_->setImage(nullptr);
    nameLabel_->setText("");
    messageLabel_->setText("");
    timestampLabel_->setText("");
    // A count of 0 also hides the badge, so the last row's number does not show on the next.
    setUnreadCount(0);
}

}  // namespace kinds

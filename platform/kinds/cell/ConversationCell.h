#pragma once

#include <memory>
#include <string>

#include "platform/kinds/badge/CountBadge.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewCell.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

namespace kinds {

// The conversation cell kind: avatar, name, last message, time and the unread count as a
// badge over the avatar, at one fixed height.
class ConversationCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "ConversationCell";
    static constexpr double kHeight = 68;

    static std::shared_ptr<ConversationCell> make();
    ConversationCell();

    // Lets `table` make cells of this kind for kIdentifier.
    static void registerCellToTableView(ui::TableView& table);
    // A cell waiting for reuse, else a new one.
    static std::shared_ptr<ConversationCell> dequeueOrCreateCellByTableView(ui::TableView& table);
    static double heightOfCell() { return kHeight; }

    const std::shared_ptr<ui::ImageView>& avatarImageView() const { return avatarImageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<ui::Label>& timestampLabel() const { return timestampLabel_; }
    long unreadCount() const { return badge_->count(); }
    void setUnreadCount(long count) { badge_->setCount(count); }

    void prepareForReuse() override;

private:
    std::shared_ptr<ui::ImageView> avatarImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> messageLabel_;
    std::shared_ptr<ui::Label> timestampLabel_;
    std::shared_ptr<CountBadge> badge_;
};

}  // namespace kinds

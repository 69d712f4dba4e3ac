#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/viewmodel/TQUserInfoView.h"
#include "platform/ui/scroll/TableViewCell.h"
#include "platform/ui/view/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// A row of the conversation list: avatar with its headwear, name pill, preview line,
// relative time and the unread badge. The badge sits 10 points above the bottom when a time
// is shown, 22 when none is.
class TQChatListCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "chatListViewCell";
    static constexpr double kRowHeight = 68;
    static constexpr double kAvatarSide = 45;
    static constexpr double kBadgeHeight = 16;

    explicit TQChatListCell(Style style = Style::Default, std::string reuseIdentifier = kReuseIdentifier);
    // A cell with its views in place (views take subviews only once they are made).
    static std::shared_ptr<TQChatListCell> make(Style style = Style::Default,
                                                std::string reuseIdentifier = kReuseIdentifier);

    // Time text and badge: none below 1, the count up to 98 (16 or 22 wide), "99+" from 99.
    void layoutCellBadgeView(int64_t count, const std::optional<std::string>& time);

    std::shared_ptr<ui::ImageView> cellImageView() const { return cellImageView_.lock(); }
    std::shared_ptr<ui::ImageView> cellAvatarTagView() const { return cellAvatarTagView_.lock(); }
    std::shared_ptr<TQUserInfoView> cellHeadView() const { return cellHeadView_.lock(); }
    std::shared_ptr<ui::LayoutConstraint> cellHeadViewWidthConstraint() const {
        return cellHeadViewWidthConstraint_.lock();
    }
    std::shared_ptr<ui::Label> cellFootLabel() const { return cellFootLabel_.lock(); }
    std::shared_ptr<ui::Label> cellTimeLabel() const { return cellTimeLabel_.lock(); }
    std::shared_ptr<ui::Label> cellBadgeLabel() const { return cellBadgeLabel_.lock(); }
    std::shared_ptr<ui::LayoutConstraint> cellBadgeLabelWidthConstraint() const {
        return cellBadgeLabelWidthConstraint_.lock();
    }
    std::shared_ptr<ui::LayoutConstraint> cellBadgeLabelBottomConstraint() const {
        return cellBadgeLabelBottomConstraint_.lock();
    }
    std::shared_ptr<ui::ImageView> cellBadgeBg() const { return cellBadgeBg_.lock(); }

    void layoutSubviews() override;

private:
    void setup();

    std::weak_ptr<ui::ImageView> cellImageView_;
    std::weak_ptr<ui::ImageView> cellAvatarTagView_;
    std::weak_ptr<TQUserInfoView> cellHeadView_;
    std::weak_ptr<ui::LayoutConstraint> cellHeadViewWidthConstraint_;
    std::weak_ptr<ui::Label> cellFootLabel_;
    std::weak_ptr<ui::Label> cellTimeLabel_;
    std::weak_ptr<ui::Label> cellBadgeLabel_;
    std::weak_ptr<ui::LayoutConstraint> cellBadgeLabelWidthConstraint_;
    std::weak_ptr<ui::LayoutConstraint> cellBadgeLabelBottomConstraint_;
    std::weak_ptr<ui::ImageView> cellBadgeBg_;
};

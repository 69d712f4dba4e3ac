/*
 * Shows a centred summary of the recent rooms and mirrors their unread sum on the tab badge. Each
 * appearance starts a fresh query, and its callback updates the rooms, the badge and the label
 * together.
 */
#include "app/shell/provisional/ProvisionalChatListViewController.h"

#include "app/service/chat/CDIM.h"
#include "app/shell/AppDelegate.h"

void ProvisionalChatListViewController::viewDidLoad() {
    setTitle("消息");
    auto root = view();
    root->setBackgroundColor(ui::Color::whiteColor());
    summary_ = std::make_shared<ui::Label>(ui::Rect(0, root->bounds().height() / 2 - 20, root->bounds().width(), 40));
    summary_->setTextAlignment(ui::TextAlignment::Center);
    summary_->setTextColor(ui::Color::gray());
    summary_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin |
                                  ui::AutoresizingFlexibleBottomMargin);
    summary_->setText("暂无会话");
    root->addSubview(summary_);
}

void ProvisionalChatListViewController::viewDidAppear(bool) {
    refreshData();
    if (auto app = AppDelegate::shared()) app->removeChatObserver();
}

void ProvisionalChatListViewController::refreshData() {
    // Held weakly so that a pending query does not keep the screen alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    CDIM::sharedInstance()->findRecentRoomsWithBlock([weak](std::vector<CDRoomPtr> rooms, fnd::MaybeError error) {
        auto self = std::dynamic_pointer_cast<ProvisionalChatListViewController>(weak.lock());
        // On an error the earlier rooms, badge and summary all stay as they were.
        if (!self || error) return;
        self->rooms_ = std::move(rooms);
        int64_t unread = 0;
        // A null room counts as zero: unread counts of 3 and 2 beside a null entry give 5.
        for (const auto& room : self->rooms_) unread += room ? room->unreadCount : 0;
        if (auto nav = self->navigationController()) {
            if (unread > 0) nav->tabBarItem()->setBadgeValue(std::to_string(unread));
            else nav->tabBarItem()->setBadgeValue(std::nullopt);
        }
        if (self->summary_)
            self->summary_->setText(self->rooms_.empty() ? std::string("暂无会话")
                                                          : std::to_string(self->rooms_.size()) + " 个会话");
    });
}

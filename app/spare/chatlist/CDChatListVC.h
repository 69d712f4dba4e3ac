#pragma once

#include <memory>
#include <vector>

#include "app/service/chat/CDIM.h"
#include "app/service/chat/CDIMConfig.h"
#include "app/service/chat/CDNotify.h"
#include "app/service/chat/CDRoom.h"
#include "app/service/chat/CDStorage.h"
#include "app/spare/chatlist/CDChatListVCDelegate.h"
#include "app/spare/chatlist/LZStatusView.h"
#include "platform/ui/control/RefreshControl.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/scroll/TableView.h"

// The chat service's own conversation list: the stored rooms with avatar, name, last message,
// time and unread count; it refreshes on a pull and on chat messages, deletes rooms, shows a
// status bar while the messaging connection is down, and tells its delegate about selections
// and the unread total.
class CDChatListVC : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "CDChatListVC";
    std::string className() const override { return kClassName; }
    static constexpr double kFirstRefreshDelay = 0.5;

    CDChatListVC();
    ~CDChatListVC() override;

    std::shared_ptr<CDChatListVCDelegate> chatListDelegate;
    const std::vector<CDRoomPtr>& rooms() const { return rooms_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const std::shared_ptr<ui::TableView>& tableView();
    const std::shared_ptr<ui::RefreshControl>& refreshControl() const { return refreshControl_; }
    const std::shared_ptr<LZStatusView>& clientStatusView();

    void refresh(const std::shared_ptr<ui::Control>& sender);
    void refreshForNotification();
    void stopRefreshControl(const std::shared_ptr<ui::Control>& sender);
    // True without an error; otherwise the error's text in an alert with "确定".
    bool filterError(const fnd::MaybeError& error);
    static std::string getMessageTitle(const backend::TypedMessagePtr& message);
    void updateStatusView();

    // ---- table ----
    long numberOfRowsInSection(ui::TableView&, long) override { return static_cast<long>(rooms_.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return true; }
    void commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style, ui::IndexPath path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override;
    void didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;

private:
    std::vector<CDRoomPtr> rooms_;
    std::shared_ptr<CDNotify> notify_;
    std::shared_ptr<CDIM> im_;
    std::shared_ptr<CDStorage> storage_;
    std::shared_ptr<CDIMConfig> imConfig_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::RefreshControl> refreshControl_;
    std::shared_ptr<LZStatusView> clientStatusView_;
};

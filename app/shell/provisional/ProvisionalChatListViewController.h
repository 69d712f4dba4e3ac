#pragma once

#include <vector>

#include "app/service/chat/CDRoom.h"
#include "app/shell/TQChatListScreen.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/widgets/Label.h"

// The chat tab's root until the conversation list exists: it reads the recent rooms, shows
// how many there are and their unread sum on the tab, and takes received messages over from
// the start-up once it comes on screen.
class ProvisionalChatListViewController : public ui::ViewController, public TQChatListScreen {
public:
    static constexpr const char* kClassName = "ProvisionalChatListViewController";
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void refreshData() override;

    const std::vector<CDRoomPtr>& rooms() const { return rooms_; }

private:
    std::vector<CDRoomPtr> rooms_;
    std::shared_ptr<ui::Label> summary_;
};

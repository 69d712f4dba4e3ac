#pragma once

#include "app/shell/TQConversationScreen.h"
#include "platform/ui/controller/ViewController.h"

// The chat screen until it exists: shows the conversation's title and a way back.
class ProvisionalChatViewController : public ui::ViewController, public TQConversationScreen {
public:
    static constexpr const char* kClassName = "TQChatFromListViewController";
    std::string className() const override { return kClassName; }

    void setConv(const backend::ImConversationPtr& conv) override;
    const backend::ImConversationPtr& conv() const { return conv_; }
    void viewDidLoad() override;

private:
    backend::ImConversationPtr conv_;
};

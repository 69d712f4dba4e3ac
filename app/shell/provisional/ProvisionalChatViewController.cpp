/*
 * Titles the screen after its conversation and puts a close button on the left that dismisses it.
 */
#include "app/shell/provisional/ProvisionalChatViewController.h"

#include "platform/ui/control/BarButtonItem.h"
#include "platform/ui/controller/NavigationItem.h"
#include "platform/ui/view/View.h"

void ProvisionalChatViewController::setConv(const backend::ImConversationPtr& conv) {
    conv_ = conv;
    // A null conversation, a missing name and an empty name all fall back to the generic title.
    std::string title = conv && conv->name() && !conv->name()->empty() ? *conv->name() : std::string("聊天");
    setTitle(title);
}

void ProvisionalChatViewController::viewDidLoad() {
    view()->setBackgroundColor(ui::Color::whiteColor());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto back = ui::BarButtonItem::withTitle("关闭");
    // The screen holds this button through its navigation item, so a strong capture would form a
    // cycle.
    back->setAction([weak](const std::shared_ptr<ui::BarButtonItem>&) {
        if (auto self = weak.lock()) self->dismissViewControllerAnimated(true);
    });
    navigationItem()->setLeftBarButtonItem(back);
}

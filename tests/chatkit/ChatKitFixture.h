#pragma once

#include <memory>
#include <string>

#include "app/chatkit/XHMessage.h"
#include "app/chatkit/XHMessageBubbleView.h"
#include "app/chatkit/XHMessageTableViewCell.h"
#include "app/service/YVTimeSystem.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/ui/view/Window.h"
#include "servercode/AppServerCode.h"
#include "tests/support/TestEnvironment.h"

namespace chatkittest {

// The kit's world: the in-process backend (for the server clock), the server clock running,
// the message list's appearance font and a window to show cells in.
class ChatKitTest : public testenv::Test {
protected:
    void SetUp() override {
        backend::setEmbeddedServerCode(servercode::appServerCode());
        ASSERT_TRUE(backend::embeddedService());
        ASSERT_TRUE(runUntil([] { return YVTimeSystem::sharedInstance()->curDateStr().has_value(); }, 5));
        XHMessageBubbleView::setAppearanceFont(ui::Font::systemFont(16));
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }

    static XHMessagePtr text(const std::string& t, int64_t side, int64_t gender = 0) {
        auto m = XHMessage::initWithText(t, "小鱼", fnd::Date{1449993600});
        m->setBubbleMessageType(side);
        m->setGender(gender);
        m->setStatus(side == XHBubbleMessageTypeSending ? XHMessageSendStatusSent : XHMessageSendStatusDelivered);
        return m;
    }

    // A cell configured for the message and laid out at the screen's width and its height.
    std::shared_ptr<XHMessageTableViewCell> cellFor(const XHMessagePtr& m, bool timestamp,
                                                    std::shared_ptr<XHMessageTableViewCell> reuse = nullptr) {
        auto cell = reuse ? reuse : XHMessageTableViewCell::initWithMessage(m, timestamp, "cell");
        if (reuse) cell->prepareForReuse();
        double h = XHMessageTableViewCell::calculateCellHeightWithMessage(*m, timestamp);
        cell->setFrame(ui::Rect(0, 0, 320, h));
        cell->contentView()->setFrame(ui::Rect(0, 0, 320, h));
        if (!cell->superview()) window->addSubview(cell);
        cell->configureCellWithMessage(m, timestamp);
        cell->layoutIfNeeded();
        cell->messageBubbleView()->layoutIfNeeded();
        return cell;
    }

    std::shared_ptr<ui::Window> window;
};

}  // namespace chatkittest

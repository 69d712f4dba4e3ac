#pragma once

#include <functional>

#include "platform/ui/view/View.h"

// The chat screen's root view: tells its screen when it left the window, which is how the
// screen learns it went away while something it presented was on top (no disappearance is
// sent to it then).
class CDChatRoomView : public ui::View {
public:
    explicit CDChatRoomView(ui::Rect frame) : ui::View(frame) {}
    void setOnLeftWindow(std::function<void()> handler) { onLeftWindow_ = std::move(handler); }
    void didMoveToWindow() override {
        if (!window() && onLeftWindow_) onLeftWindow_();
    }

private:
    std::function<void()> onLeftWindow_;
};

#pragma once

#include <string>

#include "platform/ui/input/TextInput.h"
#include "platform/ui/view/View.h"

namespace ui {

// The keys the on-screen keyboard shows: three rows of letters (QWERTY) with shift and
// delete, and a bottom row with the number key, the space bar ("空格") and the return key,
// labelled as the focused input asks ("发送", "完成", ...). Drawn only: text comes in from the
// desktop keyboard (the simulator) or the keyboard tester, not from taps on these keys.
class KeyboardKeysView : public View {
public:
    using View::View;

    void setReturnKeyType(ReturnKeyType type);
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    // The label of the return key for an input's return key type.
    static std::string returnKeyTitle(ReturnKeyType type);

    void drawRect(GraphicsContext& c, Rect dirty) override;
    bool hasCustomDrawing() const override { return true; }

private:
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
};

}  // namespace ui

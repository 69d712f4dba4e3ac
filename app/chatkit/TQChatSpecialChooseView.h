#pragma once

#include <memory>

#include "platform/ui/control/Button.h"
#include "platform/ui/view/View.h"

// The two buttons under a message that asks a shapeshifted partner to reveal himself: the
// first accepts, the second refuses. The bubble view wires them; the chat screen answers.
// Its content comes from the view's own layout ("TQChatSpecialChooseView"), built once.
class TQChatSpecialChooseView : public ui::View {
public:
    // A choice view with its layout loaded.
    static std::shared_ptr<TQChatSpecialChooseView> initWithFrame(ui::Rect frame);
    explicit TQChatSpecialChooseView(ui::Rect frame = {});
    void awakeFromNib() override;

    const std::shared_ptr<ui::View>& view() const { return view_; }
    std::shared_ptr<ui::Button> showButton() const { return showButton_.lock(); }
    std::shared_ptr<ui::Button> hidenButton() const { return hidenButton_.lock(); }

    // The least width that shows both choices whole, side by side in their pills.
    static double minimumWidth();

    void layoutSubviews() override;

private:
    void loadNib();

    std::shared_ptr<ui::View> view_;
    std::weak_ptr<ui::Button> showButton_;
    std::weak_ptr<ui::Button> hidenButton_;
};

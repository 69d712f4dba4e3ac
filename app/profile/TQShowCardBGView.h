#pragma once

#include <memory>

#include "platform/ui/control/Button.h"
#include "platform/ui/controller/NibAwakable.h"
#include "platform/ui/view/View.h"

// The full-window overlay of a card draw: two face-down cards; the host decides what a tap
// on either does. Its content comes from the nib named after the class.
class TQShowCardBGView : public ui::View, public ui::NibAwakable {
public:
    static constexpr const char* kNibName = "TQShowCardBGView";
    static constexpr const char* kCardBackImage = "card_back";

    explicit TQShowCardBGView(ui::Rect frame = {});

    void awakeFromNib() override;
    static void registerNib();

    const std::shared_ptr<ui::View>& cardBGView() const { return cardBGView_; }
    std::shared_ptr<ui::Button> cardOneButton() const { return cardOneButton_.lock(); }
    void setCardOneButton(const std::shared_ptr<ui::Button>& b) { cardOneButton_ = b; }
    std::shared_ptr<ui::Button> cardTwoButton() const { return cardTwoButton_.lock(); }
    void setCardTwoButton(const std::shared_ptr<ui::Button>& b) { cardTwoButton_ = b; }

private:
    std::shared_ptr<ui::View> cardBGView_;
    std::weak_ptr<ui::Button> cardOneButton_;
    std::weak_ptr<ui::Button> cardTwoButton_;
};

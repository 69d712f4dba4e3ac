#pragma once

#include <memory>

#include "app/profile/TQCardView.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/view/LayoutConstraint.h"
#include "platform/ui/view/View.h"

// The full-window result of a card draw: the drawn card's face and the choose, cancel and
// start buttons (choose and cancel shown, start hidden at first). Its content comes from the
// nib named after the class, loaded when the view is decoded from its host's layout.
class TQSelectCardView : public ui::View {
public:
    static constexpr const char* kNibName = "TQSelectCardView";
    static constexpr double kFaceTop = 70;
    static constexpr double kButtonHeight = 40;

    // initWithCoder: the view as its host's layout decodes it, content loaded.
    static std::shared_ptr<TQSelectCardView> initWithCoder(ui::Rect frame);
    explicit TQSelectCardView(ui::Rect frame = {});

    static void registerNib();
    // Sets the face's height from the screen's width and lays the face out.
    void layoutCardView();
    void layoutSubviews() override;

    const std::shared_ptr<ui::View>& view() const { return view_; }
    std::shared_ptr<TQCardView> selectCardView() const { return selectCardView_.lock(); }
    void setSelectCardView(const std::shared_ptr<TQCardView>& v) { selectCardView_ = v; }
    std::shared_ptr<ui::LayoutConstraint> selectCardViewHeightConstraint() const { return heightConstraint_.lock(); }
    void setSelectCardViewHeightConstraint(const std::shared_ptr<ui::LayoutConstraint>& c) { heightConstraint_ = c; }
    std::shared_ptr<ui::Button> chooseButton() const { return chooseButton_.lock(); }
    void setChooseButton(const std::shared_ptr<ui::Button>& b) { chooseButton_ = b; }
    std::shared_ptr<ui::Button> cancelButton() const { return cancelButton_.lock(); }
    void setCancelButton(const std::shared_ptr<ui::Button>& b) { cancelButton_ = b; }
    std::shared_ptr<ui::Button> startButton() const { return startButton_.lock(); }
    void setStartButton(const std::shared_ptr<ui::Button>& b) { startButton_ = b; }

private:
    void loadContent();

    std::shared_ptr<ui::View> view_;
    std::weak_ptr<TQCardView> selectCardView_;
    std::weak_ptr<ui::LayoutConstraint> heightConstraint_;
    std::weak_ptr<ui::Button> chooseButton_, cancelButton_, startButton_;
};

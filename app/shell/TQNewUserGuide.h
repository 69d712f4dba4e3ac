#pragma once

#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/widgets/ImageView.h"

class TQNewUserGuideDelegate {
public:
    virtual ~TQNewUserGuideDelegate() = default;
    // The hole was touched and the guide is gone: perform the control's action.
    virtual void afterClickButton() = 0;
};

// A one-time explanation over a screen: a full-screen picture that blocks every touch except
// in a hole over one control, the control's image in the hole and an arrow nodding towards
// it once a second. Touching the hole removes the guide and tells the delegate. The caller
// keeps the guide while it is shown; a guide that is dropped takes its overlay with it.
class TQNewUserGuide : public std::enable_shared_from_this<TQNewUserGuide> {
public:
    static constexpr double kArrowWidth = 40;
    static constexpr double kArrowHeight = 55;
    static constexpr double kNodInterval = 1;
    static constexpr double kNodDuration = 0.5;
    static constexpr double kNodDistance = 10;

    // initWithGuideBgImge:withButtonImage:
    TQNewUserGuide(ui::ImagePtr guideBackgroundImage, ui::ImagePtr guideButtonImage);
    ~TQNewUserGuide();
    TQNewUserGuide(const TQNewUserGuide&) = delete;
    TQNewUserGuide& operator=(const TQNewUserGuide&) = delete;

    // Held weakly: the delegate is the screen that keeps the guide.
    void setDelegate(std::weak_ptr<TQNewUserGuideDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TQNewUserGuideDelegate> delegate() const { return delegate_.lock(); }

    // Shows the guide with the hole at `buttonView`'s frame (taken as screen coordinates).
    // `keyboardView`, when given, is the view hosting the on-screen keyboard; it gets a
    // blocking layer too.
    void guideActionViewInitWithButtonFrame(const std::shared_ptr<ui::View>& buttonView, bool needSetCornerRadius,
                                            const std::shared_ptr<ui::View>& keyboardView);
    void removeGuideView();
    void doUserGuideAction();
    void guideArrowAnimationWithFrame(ui::Rect frame);
    void guideDownArrowAnimation();
    void guideUpArrowAnimation();

    const std::shared_ptr<ui::Button>& guideDialogView() const { return guideDialogView_; }
    const std::shared_ptr<ui::Button>& testView() const { return testView_; }
    const std::shared_ptr<ui::ImageView>& arrowView() const { return arrowView_; }
    const std::shared_ptr<fnd::Timer>& guideTimer() const { return guideTimer_; }
    const std::shared_ptr<ui::Button>& holeButton() const { return holeButton_; }
    const std::shared_ptr<ui::ImageView>& holeImageView() const { return holeImageView_; }
    bool isShown() const { return shown_; }

private:
    void nod(double dy);

    ui::ImagePtr guideBackgroundImage_, guideButtonImage_;
    std::weak_ptr<TQNewUserGuideDelegate> delegate_;
    std::shared_ptr<ui::Button> guideDialogView_, testView_, holeButton_;
    std::shared_ptr<ui::ImageView> arrowView_, holeImageView_;
    std::shared_ptr<fnd::Timer> guideTimer_;
    bool shown_ = false;
};

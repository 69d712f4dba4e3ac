/*
 * Slides a two-line banner in and out of its superview and times its own dismissal. show() places
 * it at the hidden frame, animates to the shown one and starts the timer when that ends; dismiss()
 * runs the way back, then hides and removes it. Both raise generation_, by which a finished
 * animation tells whether a later call has overtaken it. Both frames come from bannerHeight(), so
 * fonts and texts decide how far it travels.
 */
#include "platform/kinds/banner/BannerNotification.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/widgets/Label.h"

namespace kinds {

namespace {
constexpr double kTopPadding = 20;  // under the status bar
constexpr double kPadding = 10;
constexpr double kSideMargin = 15;
constexpr double kLineGap = 2;
}  // namespace

ui::Color BannerNotification::colorForStyle(int style) {
    switch (style) {
        case Failure: return ui::Color::rgb(214, 69, 65, 0.95);
        case Success: return ui::Color::rgb(46, 160, 87, 0.95);
        case RemoteNotice: return ui::Color::rgb(240, 140, 30, 0.95);
        // Any number outside the enum gets the notice colour too.
        default: return ui::Color::rgb(52, 73, 94, 0.95);
    }
}

BannerNotification::BannerNotification(int style, std::string title, std::string subtitle, double dismissalDelay,
                                       TouchHandler touchHandler)
    : style_(style), title_(std::move(title)), subtitle_(std::move(subtitle)), delay_(dismissalDelay),
      touchHandler_(std::move(touchHandler)) {
    setBackgroundColor(colorForStyle(style));
    setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    titleLabel_ = std::make_shared<ui::Label>();
    titleLabel_->setText(title_);
    titleLabel_->setTextColor(ui::Color::whiteColor());
    titleLabel_->setFont(titleFont_);
    titleLabel_->setUserInteractionEnabled(false);
    subtitleLabel_ = std::make_shared<ui::Label>();
    subtitleLabel_->setText(subtitle_);
    subtitleLabel_->setTextColor(ui::Color::whiteColor());
    subtitleLabel_->setFont(subtitleFont_);
    subtitleLabel_->setNumberOfLines(2);
    subtitleLabel_->setUserInteractionEnabled(false);
    setHidden(true);
}

// Views cannot take subviews while being made, so the labels join on first use.
void BannerNotification::attachParts() {
    // Called from several places; the title's superview tells whether both labels have joined.
    if (titleLabel_->superview()) return;
    addSubview(titleLabel_);
    addSubview(subtitleLabel_);
}

BannerNotification::~BannerNotification() { cancelTimer(); }

void BannerNotification::setStyle(int style, bool animated) {
    style_ = style;
    ui::Color colour = colorForStyle(style);
    if (!animated) {
        setBackgroundColor(colour);
        return;
    }
    // The animation block owns the banner until it has run.
    auto self = shared_from_this();
    ui::View::animate(kStyleDuration, [self, colour] { self->setBackgroundColor(colour); });
}

void BannerNotification::setTitleFont(ui::Font f) {
    titleFont_ = f;
    titleLabel_->setFont(std::move(f));
    // The height depends on the font, so a banner on show is resized at once; a hidden one is
    // measured by the next show().
    if (showing_) setFrame(shownFrame());
    setNeedsLayout();
}

void BannerNotification::setSubtitleFont(ui::Font f) {
    subtitleFont_ = f;
    subtitleLabel_->setFont(std::move(f));
    if (showing_) setFrame(shownFrame());
    setNeedsLayout();
}

double BannerNotification::bannerHeight() const {
    auto parent = superview();
    // Measured against the superview, as the banner's own frame may not have its final width yet.
    double width = (parent ? parent->bounds().width() : frame().width()) - 2 * kSideMargin;
    double title = title_.empty() ? 0 : std::ceil(ui::textSize(title_, titleFont_).height);
    double subtitle = subtitle_.empty()
                          ? 0
                          : std::ceil(ui::textSize(subtitle_, subtitleFont_, {width, 0}, ui::LineBreakMode::WordWrap, 2)
                                          .height);
    // The gap counts only between two texts: heights 21 and 17 give 20 + 10 + 21 + 2 + 17 + 10 =
    // 80.
    double gap = title > 0 && subtitle > 0 ? kLineGap : 0;
    return kTopPadding + kPadding + title + gap + subtitle + kPadding;
}

ui::Rect BannerNotification::shownFrame() const {
    auto parent = superview();
    ui::Rect b = parent ? parent->bounds() : ui::Rect();
    double h = bannerHeight();
    if (presentation_ == Presentation::FromBottom) return ui::Rect(0, b.height() - h, b.width(), h);
    return ui::Rect(0, 0, b.width(), h);
}

ui::Rect BannerNotification::hiddenFrame() const {
    auto parent = superview();
    ui::Rect b = parent ? parent->bounds() : ui::Rect();
    double h = bannerHeight();
    // Just past the bottom edge: in a 568 high parent an 80 high banner hides at y 568 and shows
    // at 488.
    if (presentation_ == Presentation::FromBottom) return ui::Rect(0, b.height(), b.width(), h);
    return ui::Rect(0, -h, b.width(), h);
}

void BannerNotification::setPresentation(Presentation p) {
    if (p == presentation_) return;
    presentation_ = p;
    // Goes first, so that a slide towards the old edge does not compete with the frame set next.
    removeAllAnimations();
    // Only a switch to the top keeps a banner on show in view; to the bottom it always goes to the
    // hidden place.
    setFrame(showing_ && p == Presentation::FromTop ? shownFrame() : hiddenFrame());
    if (p == Presentation::FromBottom) {
        // Out of sight at once: what was on show is over.
        showing_ = false;
        cancelTimer();
    }
}

void BannerNotification::layoutSubviews() {
    attachParts();
    ui::Rect b = bounds();
    double width = b.width() - 2 * kSideMargin;
    double title = title_.empty() ? 0 : std::ceil(ui::textSize(title_, titleFont_).height);
    double y = kTopPadding + kPadding;
    titleLabel_->setFrame(ui::Rect(kSideMargin, y, width, title));
    y += title + (title > 0 ? kLineGap : 0);
    // Clamped for a banner without a subtitle: with a 21 high title the height is 61 and y is 53,
    // which would leave 61 - 53 - 10 = -2.
    subtitleLabel_->setFrame(ui::Rect(kSideMargin, y, width, std::max(0.0, b.height() - y - kPadding)));
}

void BannerNotification::show() {
    // Without a superview there is no edge to slide from, so nothing changes, not even
    // isShowing().
    if (!superview()) return;
    attachParts();
    auto self = std::static_pointer_cast<BannerNotification>(shared_from_this());
    superview()->bringSubviewToFront(self);
    cancelTimer();
    uint64_t generation = ++generation_;
    showing_ = true;
    setHidden(false);
    // The starting place must not animate, even when show() is called inside someone else's
    // animation. A banner already on show starts over from here.
    ui::View::performWithoutAnimation([&] { setFrame(hiddenFrame()); });
    // Lays the labels out before the slide, so they travel with the banner instead of being placed
    // during it.
    layoutIfNeeded();
    std::weak_ptr<BannerNotification> weak = self;
    ui::Rect target = shownFrame();
    ui::View::animate(kSlideDuration, 0, ui::AnimationOptionCurveEaseOut, [self, target] { self->setFrame(target); },
                      [weak, generation](bool) {
                          auto banner = weak.lock();
                          // A dismiss() or another show() during the slide has changed the
                          // generation, and a switch to the bottom has cleared showing_; in either
                          // case no timer may start.
                          if (!banner || banner->generation_ != generation || !banner->showing_) return;
                          // With a delay of 0 or less the banner stays until dismiss() is called.
                          if (banner->delay_ > 0) {
                              banner->timer_ = fnd::RunLoop::main().postAfter(banner->delay_, [weak] {
                                  if (auto b = weak.lock()) {
                                      // Cleared first, so that dismiss() does not cancel the task
                                      // that is now running.
                                      b->timer_ = 0;
                                      b->dismiss();
                                  }
                              });
                          }
                      });
}

void BannerNotification::dismiss() {
    cancelTimer();
    if (!showing_) return;
    // Cleared before the slide, so a second dismiss() meanwhile returns early and isShowing() is
    // false at once.
    showing_ = false;
    uint64_t generation = ++generation_;
    auto self = std::static_pointer_cast<BannerNotification>(shared_from_this());
    std::weak_ptr<BannerNotification> weak = self;
    ui::Rect target = hiddenFrame();
    ui::View::animate(kSlideDuration, 0, ui::AnimationOptionCurveEaseIn, [self, target] { self->setFrame(target); },
                      [weak, generation](bool) {
                          auto banner = weak.lock();
                          // A show() during the slide out has claimed the banner again; hiding and
                          // removing it now would undo that.
                          if (!banner || banner->generation_ != generation) return;
                          banner->setHidden(true);
                          banner->removeFromSuperview();
                      });
}

void BannerNotification::cancelTimer() {
    // 0 stands for no timer, which makes repeated calls harmless.
    if (timer_) fnd::RunLoop::main().cancel(timer_);
    timer_ = 0;
}

void BannerNotification::touchesEnded(const ui::TouchList&, const ui::Event&) {
    // The handler may drop the last outside reference to the banner; this one keeps it alive until
    // the call returns.
    auto keep = shared_from_this();
    if (touchHandler_) {
        // Runs a copy, since the handler may call setTouchHandler() and replace the stored
        // function during its own call.
        auto handler = touchHandler_;
        handler(*this);
    }
}

}  // namespace kinds

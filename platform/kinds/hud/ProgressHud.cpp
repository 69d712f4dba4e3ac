/*
 * Covers a view with an overlay whose dark bezel holds a spinner, a progress pie or just text, and
 * fades it in and out. The static functions create overlays or find them among a view's subviews,
 * then call the instance's show() and hide(). Hiding, with or without a fade, ends in
 * finishHiding(), and hideGeneration_ tells a finished fade whether it still counts. Layout and
 * drawing both start from bezelRect(), which keeps the spinner subview in line with the drawn
 * parts.
 */
#include "platform/kinds/hud/ProgressHud.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/kinds/hud/SpinnerView.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/text/TextLayout.h"

namespace kinds {

namespace {
constexpr double kSpinnerSide = 37;
constexpr double kPieSide = 37;
constexpr double kLabelGap = 4;
// contentSize() measures with this font and drawRect() draws with it; two different fonts would
// make the text miss its space.
const ui::Font& labelFont() {
    static const ui::Font font = ui::Font::boldSystemFont(16);
    return font;
}
}  // namespace

ProgressHud::ProgressHud(ui::Rect frame) : ui::View(frame) {
    setOpaque(false);
    setBackgroundColor(ui::Color::clear());
    setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    setAlpha(0);
    spinner_ = std::make_shared<SpinnerView>(ui::Rect(0, 0, kSpinnerSide, kSpinnerSide));
}

// Runs from show() and from each layout pass; the superview check keeps the spinner from being
// added again.
void ProgressHud::attachParts() {
    if (!spinner_->superview()) addSubview(spinner_);
}

ProgressHud::~ProgressHud() { cancelDelayedHide(); }

std::shared_ptr<ProgressHud> ProgressHud::show(const std::shared_ptr<ui::View>& view, bool animated) {
    if (!view) return nullptr;
    auto hud = std::make_shared<ProgressHud>(view->bounds());
    hud->setRemoveFromSuperViewOnHide(true);
    view->addSubview(hud);
    hud->show(animated);
    return hud;
}

std::vector<std::shared_ptr<ProgressHud>> ProgressHud::all(const std::shared_ptr<ui::View>& view) {
    if (!view) return {};
    return view->subviewsOfType<ProgressHud>();
}

std::shared_ptr<ProgressHud> ProgressHud::top(const std::shared_ptr<ui::View>& view) {
    auto huds = all(view);
    // The newest overlay still on show; an overlay already fading out does not count.
    for (auto it = huds.rbegin(); it != huds.rend(); ++it)
        if ((*it)->isShowing()) return *it;
    return nullptr;
}

bool ProgressHud::hide(const std::shared_ptr<ui::View>& view, bool animated) {
    auto hud = top(view);
    if (!hud) return false;
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
    return true;
}

size_t ProgressHud::hideAll(const std::shared_ptr<ui::View>& view, bool animated) {
    size_t count = 0;
    // all() hands back its own vector, so an overlay that leaves the view during an unanimated
    // hide does not disturb the loop.
    for (auto& hud : all(view)) {
        if (!hud->isShowing()) continue;
        hud->setRemoveFromSuperViewOnHide(true);
        hud->hide(animated);
        ++count;
    }
    return count;
}

std::shared_ptr<ProgressHud> ProgressHud::showText(const std::shared_ptr<ui::View>& view, const std::string& text,
                                                   double margin, double delay) {
    if (!view) return nullptr;
    auto hud = std::make_shared<ProgressHud>(view->bounds());
    hud->setMode(Mode::Text);
    hud->setLabelText(text);
    hud->setMargin(margin);
    hud->setRemoveFromSuperViewOnHide(true);
    view->addSubview(hud);
    hud->show(true);
    // Has to follow show(), which cancels a pending delayed hide. The delay counts from here, so
    // it includes the fade-in.
    hud->hide(true, delay);
    return hud;
}

void ProgressHud::show(bool animated) {
    attachParts();
    cancelDelayedHide();
    // Outdates a fade-out still running: if hide() took number 2 and this makes it 3, the fade's
    // completion finds 2 is no longer current and leaves the overlay up.
    ++hideGeneration_;
    showing_ = true;
    setHidden(false);
    if (mode_ == Mode::Indeterminate) spinner_->startAnimating();
    setNeedsLayout();
    if (animated) {
        auto self = std::static_pointer_cast<ProgressHud>(shared_from_this());
        ui::View::animate(kFadeDuration, [self] { self->setAlpha(1); });
    } else {
        setAlpha(1);
    }
}

void ProgressHud::hide(bool animated) {
    // Comes before the showing_ check, so even a hide that has nothing to do drops the waiting
    // timer.
    cancelDelayedHide();
    if (!showing_) return;
    showing_ = false;
    uint64_t generation = ++hideGeneration_;
    // The fade does not keep the overlay alive; if it is destroyed midway, finishHiding() is not
    // reached.
    std::weak_ptr<ProgressHud> weak = std::static_pointer_cast<ProgressHud>(shared_from_this());
    if (animated) {
        ui::View::animate(kFadeDuration, [weak] {
            if (auto self = weak.lock()) self->setAlpha(0);
        }, [weak, generation](bool) {
            auto self = weak.lock();
            if (self && self->hideGeneration_ == generation) self->finishHiding();
        });
    } else {
        setAlpha(0);
        finishHiding();
    }
}

void ProgressHud::hide(bool animated, double afterDelay) {
    cancelDelayedHide();
    std::weak_ptr<ProgressHud> weak = std::static_pointer_cast<ProgressHud>(shared_from_this());
    delayedHide_ = fnd::RunLoop::main().postAfter(afterDelay, [weak, animated] {
        if (auto self = weak.lock()) {
            // The timer has fired, so its id is cleared before hide() would try to cancel it. Zero
            // stands for no timer.
            self->delayedHide_ = 0;
            self->hide(animated);
        }
    });
}

void ProgressHud::cancelDelayedHide() {
    if (delayedHide_) fnd::RunLoop::main().cancel(delayedHide_);
    delayedHide_ = 0;
}

void ProgressHud::finishHiding() {
    // Leaving the superview may drop the last other reference, and members are still used after
    // that.
    auto keep = shared_from_this();
    spinner_->stopAnimating();
    setHidden(true);
    if (removeOnHide_) removeFromSuperview();
    // Moved out before the call, so it runs once and may itself set a new completion or show the
    // overlay again.
    if (auto done = std::move(completion_)) {
        completion_ = nullptr;
        done();
    }
}

void ProgressHud::setMode(Mode m) {
    mode_ = m;
    // While the overlay is not showing the spinner is left still; show() starts it later.
    if (m == Mode::Indeterminate && showing_)
        spinner_->startAnimating();
    else if (m != Mode::Indeterminate)
        spinner_->stopAnimating();
    setNeedsLayout();
    setNeedsDisplay();
}

void ProgressHud::setLabelText(std::string text) {
    labelText_ = std::move(text);
    setNeedsLayout();
    setNeedsDisplay();
}

void ProgressHud::setMargin(double m) {
    margin_ = m;
    setNeedsLayout();
    setNeedsDisplay();
}

void ProgressHud::setYOffset(double offset) {
    yOffset_ = offset;
    setNeedsLayout();
    setNeedsDisplay();
}

void ProgressHud::setCornerRadius(double r) {
    cornerRadius_ = r;
    setNeedsDisplay();
}

void ProgressHud::setProgress(double p) {
    progress_ = std::clamp(p, 0.0, 1.0);
    setNeedsDisplay();
}

ui::Size ProgressHud::contentSize() const {
    ui::Rect b = bounds();
    // Two margins go inside the bezel and two outside. At width 320 and margin 20 the text gets at
    // most 240, the bezel 280, and 20 stays free on each side.
    double maxWidth = std::max(0.0, b.width() - 4 * margin_);
    ui::Size text;
    if (!labelText_.empty()) text = ui::textSize(labelText_, labelFont(), {maxWidth, 0});
    ui::Size indicator;
    if (mode_ == Mode::Indeterminate) indicator = {kSpinnerSide, kSpinnerSide};
    if (mode_ == Mode::Determinate) indicator = {kPieSide, kPieSide};
    double gap = (indicator.height > 0 && text.height > 0) ? kLabelGap : 0;
    return {std::max(indicator.width, std::ceil(text.width)), indicator.height + gap + std::ceil(text.height)};
}

ui::Rect ProgressHud::bezelRect() const {
    ui::Rect b = bounds();
    ui::Size content = contentSize();
    double w = std::min(b.width(), content.width + 2 * margin_);
    double h = std::min(b.height(), content.height + 2 * margin_);
    // Spinners keep a square bezel at least as tall as it is wide.
    if (mode_ != Mode::Text) w = std::max(w, h);
    // The offset cannot push the bezel out of the view: with height 480, h 77 and offset 300, y
    // would be 501.5 and becomes 403. The earlier limit on h keeps the clamp's upper bound from
    // falling below its lower one.
    double y = std::clamp(b.midY() - h / 2 + yOffset_, b.y(), b.maxY() - h);
    return ui::Rect(b.midX() - w / 2, y, w, h);
}

void ProgressHud::layoutSubviews() {
    attachParts();
    ui::Rect bezel = bezelRect();
    spinner_->setFrame(ui::Rect(bezel.midX() - kSpinnerSide / 2, bezel.y() + margin_, kSpinnerSide, kSpinnerSide));
}

void ProgressHud::drawRect(ui::GraphicsContext& context, ui::Rect) {
    ui::Rect bezel = bezelRect();
    if (bezel.isEmpty()) return;
    context.setFillColor(ui::Color::black().withAlpha(0.8));
    context.fillPath(ui::BezierPath::roundedRect(bezel, cornerRadius_));
    double y = bezel.y() + margin_;
    // The spinner is a subview placed by layoutSubviews(), so only its space is skipped here; both
    // must use the same size and margin.
    if (mode_ == Mode::Indeterminate) y += kSpinnerSide + kLabelGap;
    if (mode_ == Mode::Determinate) {
        ui::Rect pie(bezel.midX() - kPieSide / 2, y, kPieSide, kPieSide);
        context.setStrokeColor(ui::Color::whiteColor());
        context.setLineWidth(2);
        context.strokeEllipse(pie.insetBy(1, 1));
        if (progress_ > 0) {
            ui::Point c{pie.midX(), pie.midY()};
            ui::BezierPath wedge;
            wedge.moveTo(c);
            // Starts at twelve o'clock; progress 0.25 ends at angle 0, a quarter turn. The radius
            // of 15.5 leaves one point free inside the ring, whose inner edge is at 16.5.
            wedge.addArc(c, kPieSide / 2 - 3, -M_PI / 2, -M_PI / 2 + 2 * M_PI * progress_, true);
            wedge.close();
            context.setFillColor(ui::Color::whiteColor());
            context.fillPath(wedge);
        }
        y += kPieSide + kLabelGap;
    }
    if (!labelText_.empty()) {
        ui::Rect textRect(bezel.x() + margin_, y, bezel.width() - 2 * margin_, bezel.maxY() - margin_ - y);
        context.drawText(labelText_, textRect, labelFont(), ui::Color::whiteColor(), ui::TextAlignment::Center,
                         ui::LineBreakMode::WordWrap);
    }
}

std::shared_ptr<ui::View> ProgressHud::hitTest(ui::Point point, const ui::Event* event) {
    // A text overlay lets touches through to the views beneath it, while the other modes go
    // through the usual hit test.
    if (mode_ == Mode::Text) return nullptr;
    return ui::View::hitTest(point, event);
}

}  // namespace kinds

/*
 * Runs the state machine shared by gesture recognisers and settles which of several competing ones
 * wins. Subclasses feed it through setState, where a first recognition must pass shouldBegin and
 * the recognisers it depends on, and may be parked until those fail. A recognition cancels the
 * view's touches, fails its rivals and then runs the actions; a failure wakes the recognisers
 * waiting for it. Once the state is final and no tracked touch is active, reset makes it ready for
 * the next attempt.
 */
#include "platform/ui/touch/GestureRecognizer.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/view/View.h"

namespace ui {

namespace {
bool isFinal(GestureRecognizerState s) {
    return s == GestureRecognizerState::Ended || s == GestureRecognizerState::Cancelled ||
           s == GestureRecognizerState::Failed;
}
bool isActive(const Touch& t) { return t.phase() != TouchPhase::Ended && t.phase() != TouchPhase::Cancelled; }
}  // namespace

GestureRecognizer::~GestureRecognizer() { cancelDeadline(); }

// enabled_ changes before the state does, so dependents woken by the failure no longer count this
// recogniser as a blocker. The reset follows even with fingers still down, which drops their
// touches from this attempt.
void GestureRecognizer::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (!e) {
        if (state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed)
            setState(GestureRecognizerState::Cancelled);
        else if (state_ == GestureRecognizerState::Possible)
            setState(GestureRecognizerState::Failed);
        reset();
    }
}

// Lifted touches are used when none is active, so an action run at the end of a gesture still gets
// a place. Touches at (10, 20) and (30, 40) give (20, 30); with no touches at all the result is
// the zero point.
Point GestureRecognizer::locationInView(const std::shared_ptr<View>& view) const {
    auto touches = activeTouches();
    if (touches.empty()) touches = touches_;
    if (touches.empty()) return {};
    Point sum;
    for (auto& t : touches) {
        Point p = t->locationInView(view);
        sum.x += p.x;
        sum.y += p.y;
    }
    return {sum.x / double(touches.size()), sum.y / double(touches.size())};
}

size_t GestureRecognizer::numberOfTouches() const { return activeTouches().size(); }

// The index counts active touches only, so it shifts down when an earlier finger lifts.
Point GestureRecognizer::locationOfTouch(size_t index, const std::shared_ptr<View>& view) const {
    auto touches = activeTouches();
    if (index >= touches.size()) return {};
    return touches[index]->locationInView(view);
}

// Each side keeps a weak link to the other: this one to check before recognising, the other to
// wake or fail its dependents. The back link works only when this object is owned by a shared_ptr.
void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    if (!other || other.get() == this) return;
    requiredToFail_.push_back(other);
    other->dependents_.push_back(weak_from_this());
}

void GestureRecognizer::touchesBegan(const TouchList&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchList&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchList&, const Event&) {}
// An attempt not yet recognised fails rather than being cancelled, because only failure releases
// those waiting for it.
void GestureRecognizer::touchesCancelled(const TouchList&, const Event&) {
    if (state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed)
        setState(GestureRecognizerState::Cancelled);
    else if (state_ == GestureRecognizerState::Possible)
        setState(GestureRecognizerState::Failed);
}

void GestureRecognizer::trackTouch(const std::shared_ptr<Touch>& touch) {
    if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) touches_.push_back(touch);
}

std::vector<std::shared_ptr<Touch>> GestureRecognizer::activeTouches() const {
    std::vector<std::shared_ptr<Touch>> out;
    for (auto& t : touches_)
        if (isActive(*t)) out.push_back(t);
    return out;
}

bool GestureRecognizer::isTracking(const Touch& touch) const {
    return std::any_of(touches_.begin(), touches_.end(), [&](auto& t) { return t.get() == &touch; });
}

bool GestureRecognizer::hasActiveTouches() const {
    return std::any_of(touches_.begin(), touches_.end(), [](auto& t) { return isActive(*t); });
}

// A finished recogniser keeps its state until the last finger lifts, so it cannot start over in
// the middle of the same touch sequence.
void GestureRecognizer::resetIfDone() {
    if (isFinal(state_) && !hasActiveTouches()) reset();
}

// Writes state_ directly, so going back to Possible runs no actions and wakes nobody.
void GestureRecognizer::reset() {
    cancelDeadline();
    state_ = GestureRecognizerState::Possible;
    touches_.clear();
    waiting_ = false;
}

// The weak pointer keeps a pending timer from extending the recogniser's life. deadline_ is
// cleared first because the timer has already fired and there is nothing left to cancel.
void GestureRecognizer::setDeadline(double seconds, GestureRecognizerState to) {
    cancelDeadline();
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    deadline_ = fnd::RunLoop::main().postAfter(seconds, [weak, to] {
        auto self = weak.lock();
        if (!self) return;
        self->deadline_ = 0;
        if (self->state() == GestureRecognizerState::Possible) self->setState(to);
    });
}

void GestureRecognizer::cancelDeadline() {
    if (deadline_) fnd::RunLoop::main().cancel(deadline_);
    deadline_ = 0;
}

// A required recogniser stops blocking when it has failed, is gone or disabled, or is idle:
// Possible with no touches. One in Possible that tracks a touch might still recognise, so it
// blocks.
bool GestureRecognizer::canProceed() const {
    for (auto& w : requiredToFail_) {
        auto other = w.lock();
        if (!other || !other->enabled_) continue;
        if (other->state_ != GestureRecognizerState::Failed && !(other->state_ == GestureRecognizerState::Possible &&
                                                                   other->touches_.empty()))
            return false;
    }
    return true;
}

void GestureRecognizer::setState(GestureRecognizerState s) {
    // An action or hook may release the last outside reference, so the object holds itself until
    // the end of the call.
    auto keep = shared_from_this();
    bool recognizing = state_ == GestureRecognizerState::Possible &&
                       (s == GestureRecognizerState::Began || s == GestureRecognizerState::Ended);
    if (recognizing) {
        if (shouldBegin && !shouldBegin(*this)) s = GestureRecognizerState::Failed;
        else {
            for (auto& w : requiredToFail_) {
                auto other = w.lock();
                if (other && other->state_ != GestureRecognizerState::Possible &&
                    other->state_ != GestureRecognizerState::Failed) {
                    s = GestureRecognizerState::Failed;  // the other one won
                    break;
                }
            }
            // state_ stays Possible while waiting. When the other one fails, didFail calls
            // setState again with the remembered state, and shouldBegin is asked anew.
            if (s != GestureRecognizerState::Failed && !canProceed()) {
                waiting_ = true;
                waitingFor_ = s;
                return;
            }
        }
    }
    waiting_ = false;
    state_ = s;
    if (s == GestureRecognizerState::Failed) {
        didFail();
    } else {
        // Rivals are failed and the view's touches cancelled before the actions run, so an action
        // sees the contest already decided.
        if (recognizing) didRecognize();
        fireActions();
        if (recognizing) {
            // Whoever waited for this one to fail has lost.
            for (auto& w : dependents_)
                if (auto d = w.lock(); d && d->state_ == GestureRecognizerState::Possible) d->setState(GestureRecognizerState::Failed);
        }
    }
    // Reads state_ rather than s because an action may have changed it, for example by disabling
    // the recogniser. Held-back touch ends go out before the reset, which clears touches_.
    if (isFinal(state_)) deliverDeferredEnds(touches_);
    resetIfDone();
}

void GestureRecognizer::didRecognize() {
    auto self = shared_from_this();
    if (cancelsTouchesInView_) {
        for (auto& t : touches_) {
            if (!t->deliveredToView_) continue;
            // The view is owed a cancel only if it has not yet seen the touch end: the finger is
            // still down or its end is being held back. Clearing both flags keeps a later end from
            // being delivered as well.
            bool stillOwed = isActive(*t) || t->endDeferred_;
            t->deliveredToView_ = false;
            t->endDeferred_ = false;
            if (auto v = t->view(); v && stillOwed) {
                Event e({t}, fnd::Clock::shared().monotonic());
                v->touchesCancelled({t}, e);
            }
        }
    }
    // Other recognisers on the same touches lose unless both sides allow sharing.
    auto touches = touches_;
    // Copies are walked here because failing another recogniser can run code that changes these
    // lists.
    for (auto& t : touches) {
        auto others = t->recognizers_;
        for (auto& r : others) {
            if (r == self || r->state_ != GestureRecognizerState::Possible || !r->isTracking(*t)) continue;
            bool together = (shouldRecognizeSimultaneously && shouldRecognizeSimultaneously(*this, *r)) ||
                            (r->shouldRecognizeSimultaneously && r->shouldRecognizeSimultaneously(*r, *this));
            bool dependsOnThis = std::any_of(r->requiredToFail_.begin(), r->requiredToFail_.end(),
                                             [&](auto& w) { return w.lock() == self; });
            // Sharing does not help a recogniser that requires this one to fail: it loses even
            // when a hook allows both.
            if (!together || dependsOnThis) r->setState(GestureRecognizerState::Failed);
        }
    }
}

// Only dependents that already tried to recognise are woken, and only once none of their other
// requirements blocks them.
void GestureRecognizer::didFail() {
    auto dependents = dependents_;
    for (auto& w : dependents) {
        auto d = w.lock();
        if (d && d->waiting_ && d->canProceed()) d->setState(d->waitingFor_);
    }
}

void GestureRecognizer::fireActions() {
    // Working on a copy lets an action add or remove targets while it runs; such changes count
    // from the next call.
    auto actions = actions_;
    for (auto& a : actions)
        if (a.action) a.action(*this);
}

// For a name already present the first action stays and the new one is dropped. Unnamed targets
// are added every time.
void GestureRecognizer::addTarget(const std::string& name, Action action) {
    if (!name.empty() && hasTarget(name)) return;
    actions_.push_back({name, std::move(action)});
}

void GestureRecognizer::removeTarget(const std::string& name) {
    // An empty name would match all anonymous targets and remove them together.
    if (name.empty()) return;
    std::erase_if(actions_, [&](const Target& t) { return t.name == name; });
}

bool GestureRecognizer::hasTarget(const std::string& name) const {
    return std::any_of(actions_.begin(), actions_.end(), [&](const Target& t) { return t.name == name; });
}

// A touch's end is held back while an enabled recogniser that delays ends still tracks it in
// Possible. Once none does, the mark is cleared, and the view gets the end only if it still counts
// as having the touch, which is not so after a cancel.
void GestureRecognizer::deliverDeferredEnds(const std::vector<std::shared_ptr<Touch>>& touches) {
    auto copy = touches;
    for (auto& t : copy) {
        if (!t->endDeferred_) continue;
        bool waiting = std::any_of(t->recognizers_.begin(), t->recognizers_.end(), [&](auto& g) {
            return g->enabled_ && g->delaysTouchesEnded_ && g->state_ == GestureRecognizerState::Possible &&
                   g->isTracking(*t);
        });
        if (waiting) continue;
        t->endDeferred_ = false;
        if (auto v = t->view(); v && t->deliveredToView_) {
            Event e({t}, fnd::Clock::shared().monotonic());
            v->touchesEnded({t}, e);
        }
    }
}

}  // namespace ui

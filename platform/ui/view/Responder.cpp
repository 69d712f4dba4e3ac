/*
 * Passes touches up the responder chain and keeps the first responder in one shared slot. Becoming
 * first runs the checks, asks the current responder to resign and only then fills the slot.
 */
#include "platform/ui/view/Responder.h"

#include "platform/foundation/Singletons.h"
#include "platform/ui/input/MenuController.h"

namespace ui {

namespace {
// Who is first responder now; weak so that a responder going away does not linger.
struct FirstResponderSlot {
    std::weak_ptr<Responder> current;
};
std::shared_ptr<FirstResponderSlot> slot() { return fnd::Singletons::shared<FirstResponderSlot>(); }
}  // namespace

void Responder::touchesBegan(const TouchList& t, const Event& e) {
    if (auto n = nextResponder()) n->touchesBegan(t, e);
}
void Responder::touchesMoved(const TouchList& t, const Event& e) {
    if (auto n = nextResponder()) n->touchesMoved(t, e);
}
void Responder::touchesEnded(const TouchList& t, const Event& e) {
    if (auto n = nextResponder()) n->touchesEnded(t, e);
}
void Responder::touchesCancelled(const TouchList& t, const Event& e) {
    if (auto n = nextResponder()) n->touchesCancelled(t, e);
}

std::shared_ptr<Responder> Responder::currentFirstResponder() { return slot()->current.lock(); }

bool Responder::isFirstResponder() const { return slot()->current.lock().get() == this; }

bool Responder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // The slot needs a shared handle to point to; the base class gives none, so such a responder
    // cannot become first.
    auto self = responderHandle();
    if (!self) return false;
    if (auto current = currentFirstResponder()) {
        if (!current->resignFirstResponder()) return false;
    }
    slot()->current = self;
    // In a handover the menu controller hears twice: from the base resignFirstResponder with the
    // slot empty, then here with the new responder in it.
    MenuController::firstResponderDidChange();
    return true;
}

bool Responder::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (!canResignFirstResponder()) return false;
    slot()->current.reset();
    MenuController::firstResponderDidChange();
    return true;
}

}  // namespace ui

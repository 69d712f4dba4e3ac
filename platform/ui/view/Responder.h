#pragma once

#include <memory>
#include <vector>

namespace ui {

class Touch;
class Event;
using TouchList = std::vector<std::shared_ptr<Touch>>;

// Something that takes part in touch delivery and first-responder handling. Views and
// view controllers are responders; an unhandled touch goes up the responder chain.
class Responder {
public:
    virtual ~Responder() = default;

    virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

    // Defaults pass the touches on to the next responder.
    virtual void touchesBegan(const TouchList& touches, const Event& event);
    virtual void touchesMoved(const TouchList& touches, const Event& event);
    virtual void touchesEnded(const TouchList& touches, const Event& event);
    virtual void touchesCancelled(const TouchList& touches, const Event& event);

    // Only one responder is first at a time (the application keeps track). Overrides call
    // the base version and add their own work (a text field shows the keyboard).
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // The responder that is first now (empty when none).
    static std::shared_ptr<Responder> currentFirstResponder();

protected:
    // A shared handle to this responder; subclasses that are shared-owned provide it.
    virtual std::shared_ptr<Responder> responderHandle() { return nullptr; }
};

}  // namespace ui

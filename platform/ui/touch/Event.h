#pragma once

#include <memory>
#include <vector>

#include "platform/ui/touch/Touch.h"
#include "platform/ui/view/Responder.h"

namespace ui {

// A touch event: every touch currently on the screen, some of them changed.
class Event {
public:
    Event() = default;
    Event(TouchList all, double timestamp) : all_(std::move(all)), timestamp_(timestamp) {}

    const TouchList& allTouches() const { return all_; }
    double timestamp() const { return timestamp_; }
    // The touches whose hit view is `view`.
    TouchList touchesForView(const std::shared_ptr<View>& view) const {
        TouchList out;
        for (auto& t : all_)
            if (t->view() == view) out.push_back(t);
        return out;
    }

private:
    TouchList all_;
    double timestamp_ = 0;
};

}  // namespace ui

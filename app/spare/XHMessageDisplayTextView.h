#pragma once

#include <string>

#include "platform/ui/input/TextView.h"

// A text view that only shows text: touches pass through to the views below, and it offers
// no edit action.
class XHMessageDisplayTextView : public ui::TextView {
public:
    explicit XHMessageDisplayTextView(ui::Rect frame = {}) : ui::TextView(frame) {}
    std::shared_ptr<ui::View> hitTest(ui::Point, const ui::Event*) override { return nullptr; }
    bool canPerformAction(const std::string& /*action*/) const { return false; }
};

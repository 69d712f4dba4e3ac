#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry/Geometry.h"

namespace ui {
class View;
class Window;
}  // namespace ui

namespace phone {

// One view as it is on screen now.
struct ScreenItem {
    std::shared_ptr<ui::View> view;
    std::shared_ptr<ui::Window> window;
    ui::Rect frame;      // screen coordinates
    std::string text;    // what the view shows as text (empty for most views)
    std::string drawn;   // text the view paints itself (a toast, a bubble, an alert's message)
    int depth = 0;
};

// Reads the screen as a person sees it: visible views of every window, back to front.
class ScreenReader {
public:
    // Every visible view, back to front (a parent before its subviews).
    static std::vector<ScreenItem> visibleItems();
    // The text a view shows: a label's text, a button's title, a text field's text or
    // placeholder, a text view's text, a tab's title, a navigation bar's title.
    static std::string textOf(const ui::View& view);
    // The front-most visible, touchable view showing exactly `text` (else containing it).
    // Painted text is not a target: its view's centre need not be where the text is.
    static std::optional<ScreenItem> find(const std::string& text);
    // Whether any visible view shows or paints `text`.
    static bool shows(const std::string& text);
    // Every text on screen, joined with " | " (for failure messages).
    static std::string visibleTexts();
    // One line a view: indentation, class, frame, text, painted text in «».
    static std::string dump();
    static std::string className(const ui::View& view);
};

}  // namespace phone

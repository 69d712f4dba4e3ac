/*
 * Walks the live view trees of the application's windows and reports what is on screen.
 * visibleItems() builds a fresh flat list on each call, and find(), shows(), visibleTexts() and
 * dump() all work from it. The list runs from back to front, so find() reads it backwards and adds
 * a touch test, while the others only read text. Items hold shared pointers, so they keep their
 * views alive, but their frames and texts are a snapshot.
 */
#include "tools/phone/ScreenReader.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <typeinfo>

#include "platform/ui/app/Application.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/controller/NavigationBar.h"
#include "platform/ui/controller/TabBarButton.h"
#include "platform/ui/input/TextField.h"
#include "platform/ui/input/TextView.h"
#include "platform/ui/view/Window.h"
#include "platform/ui/widgets/Label.h"

namespace phone {

namespace {

// Adds a view and then its subviews, depth first. A hidden or nearly transparent view ends the
// walk for its whole subtree.
void collect(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::Window>& window, double alpha, int depth,
             ui::Rect screen, std::vector<ScreenItem>& out) {
    if (view->isHidden()) return;
    // Opacity multiplies down the tree: a view at 0.1 inside a parent at 0.05 comes to 0.005 and
    // is left out, though neither would be on its own.
    double a = alpha * view->alpha();
    if (a <= 0.01) return;
    ui::Rect inWindow = view->convertRectToView(view->bounds(), nullptr);
    // Converted to window coordinates first; adding the window's origin then gives screen
    // coordinates.
    ui::Rect frame(inWindow.x() + window->frame().x(), inWindow.y() + window->frame().y(), inWindow.width(),
                   inWindow.height());
    // The comparisons are strict, so a view that merely touches the screen's edge does not count:
    // on a screen 320 wide, one starting at x = 320 is outside.
    bool onScreen = frame.maxX() > screen.minX() && frame.minX() < screen.maxX() && frame.maxY() > screen.minY() &&
                    frame.minY() < screen.maxY();
    if (onScreen) out.push_back(ScreenItem{view, window, frame, ScreenReader::textOf(*view), view->drawnText(), depth});
    // Runs even when this view is off screen, since a subview may reach beyond its parent's
    // bounds. The copied list keeps the loop valid if the view's own list changes meanwhile.
    for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(view->subviews())) collect(sub, window, a, depth + 1, screen, out);
}

// True when one view is the other or lies somewhere above it. Siblings are not related, even under
// a common parent.
bool related(const std::shared_ptr<ui::View>& a, const std::shared_ptr<ui::View>& b) {
    for (auto v = a; v; v = v->superview())
        if (v == b) return true;
    for (auto v = b; v; v = v->superview())
        if (v == a) return true;
    return false;
}

// A touch at the item's centre reaches the item (or the control around it, or inside it).
bool touchable(const ScreenItem& item) {
    ui::Point centre{item.frame.midX(), item.frame.midY()};
    auto window = ui::Application::shared()->windowForPoint(centre.x, centre.y);
    // Another window in front at this point would take the touch, so the item does not count as
    // touchable.
    if (window != item.window) return false;
    // hitTest gets window coordinates, so the window's origin is taken off again. A hit on a label
    // inside a button, or on the button around a label, both count.
    auto hit = window->hitTest({centre.x - window->frame().x(), centre.y - window->frame().y()}, nullptr);
    return hit && related(hit, item.view);
}

}  // namespace

std::string ScreenReader::className(const ui::View& view) {
    const char* mangled = typeid(view).name();
    int status = 0;
    // Given no buffer, __cxa_demangle allocates one with malloc, which must be freed here. On
    // failure the mangled name is used instead, and free(nullptr) does nothing.
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return name;
}

// The first matching type decides. An empty text field reports its placeholder, so a search can
// find the field by it; a view of another type gives an empty string.
std::string ScreenReader::textOf(const ui::View& view) {
    if (auto label = dynamic_cast<const ui::Label*>(&view))
        return label->attributedText() ? label->attributedText()->string() : label->text();
    if (auto button = dynamic_cast<const ui::Button*>(&view)) return button->currentTitle();
    if (auto field = dynamic_cast<const ui::TextField*>(&view)) return field->text().empty() ? field->placeholder() : field->displayedText();
    if (auto textView = dynamic_cast<const ui::TextView*>(&view)) return textView->text();
    if (auto tab = dynamic_cast<const ui::TabBarButton*>(&view)) return tab->item() ? tab->item()->title() : std::string();
    if (auto bar = dynamic_cast<const ui::NavigationBar*>(&view)) return bar->title();
    return {};
}

std::vector<ScreenItem> ScreenReader::visibleItems() {
    std::vector<ScreenItem> out;
    auto screen = ui::Screen::mainScreen()->bounds();
    for (const auto& window : ui::Application::shared()->windows()) {
        if (window->isHidden()) continue;
        collect(window, window, 1, 0, screen, out);
    }
    return out;
}

// An exact match wins even from further back. With "OK" behind "OK then", a search for "OK" meets
// "OK then" first, keeps it as the partial match, goes on and returns "OK". Without an exact
// match, the front-most partial one is returned.
std::optional<ScreenItem> ScreenReader::find(const std::string& text) {
    if (text.empty()) return std::nullopt;
    auto items = visibleItems();
    std::optional<ScreenItem> partial;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // The text is checked first, so the hit test runs only for views that have some.
        if (it->text.empty() || !touchable(*it)) continue;
        if (it->text == text) return *it;
        if (!partial && it->text.find(text) != std::string::npos) partial = *it;
    }
    return partial;
}

bool ScreenReader::shows(const std::string& text) {
    // An empty `text` is contained in every string, so shows("") is true as soon as anything on
    // screen has text.
    auto has = [&](const std::string& shown) { return !shown.empty() && shown.find(text) != std::string::npos; };
    for (const auto& item : visibleItems())
        if (has(item.text) || has(item.drawn)) return true;
    return false;
}

std::string ScreenReader::visibleTexts() {
    std::string out;
    for (const auto& item : visibleItems()) {
        // A view may have both kinds of text; its own comes before the painted one.
        for (const std::string* text : {&item.text, &item.drawn}) {
            if (text->empty()) continue;
            if (!out.empty()) out += " | ";
            out += *text;
        }
    }
    return out.empty() ? "(no text)" : out;
}

std::string ScreenReader::dump() {
    std::ostringstream out;
    for (const auto& item : visibleItems()) {
        char frame[96];
        // %g writes at most 13 characters a number, so four of them with the punctuation fit in
        // the buffer.
        std::snprintf(frame, sizeof frame, "(%g %g; %g x %g)", item.frame.x(), item.frame.y(), item.frame.width(),
                      item.frame.height());
        // Two spaces a level. Depth counts from the window, so a visible view under an off-screen
        // parent is indented past a line that is not there.
        out << std::string(static_cast<size_t>(item.depth) * 2, ' ') << className(*item.view) << ' ' << frame;
        if (!item.text.empty()) out << " \"" << item.text << '"';
        if (!item.drawn.empty()) out << " «" << item.drawn << "»";
        out << '\n';
    }
    return out.str();
}

}  // namespace phone

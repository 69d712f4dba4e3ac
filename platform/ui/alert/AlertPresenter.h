#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry/Geometry.h"

namespace ui {

class Window;
class View;
class Button;

// The window an alert or action sheet shows in, above everything else: a dimmed screen and
// a panel with a title, a message and a column of buttons. The list of what is on screen keeps
// the owner alive while shown (a shown alert needs no other owner); the presenter, a member of
// its owner, only remembers who that is, so no owner ever holds itself.
class AlertPresenter {
public:
    enum class Layout { Alert, Sheet };

    struct Content {
        std::optional<std::string> title;
        std::string message;
        std::vector<std::string> buttons;  // in index order
        std::optional<long> cancelIndex;
        std::optional<long> destructiveIndex;
    };

    // Shows the panel; `tapped` receives the index of a tapped button.
    void show(const std::shared_ptr<void>& owner, Layout layout, const Content& content, std::function<void(long)> tapped);
    void hide();
    bool isVisible() const { return window_ != nullptr; }
    const std::shared_ptr<Window>& window() const { return window_; }
    std::shared_ptr<Button> buttonAtIndex(long index) const;

    // Owners of what is on screen now with that layout, oldest first.
    static std::vector<std::shared_ptr<void>> visibleOwners(Layout layout);

private:
    std::shared_ptr<Window> window_;
    std::vector<std::shared_ptr<Button>> buttons_;
    const void* owner_ = nullptr;
    Layout layout_ = Layout::Alert;
};

}  // namespace ui

/*
 * Builds the window for an alert or a sheet, lays out its panel and buttons, and passes a tapped
 * button's index to the owner's callback. show() adds the owner to a process-wide list that keeps
 * it alive; hide() takes the window down and removes that entry. A presenter has one window at
 * most: show() does nothing while one is up, and hide() does nothing without one. A tap closes
 * nothing by itself, so the callback has to lead to hide().
 */
#include "platform/ui/alert/AlertPresenter.h"

#include <algorithm>

#include "platform/foundation/Singletons.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/view/Window.h"

namespace ui {

namespace {

// Entries stay in the order they were shown, which topAlert() and topSheet() rely on when they
// take the last one. The owner's type is erased so that alerts and sheets fit in one list, and the
// layout tells them apart.
struct VisibleAlerts {
    std::vector<std::pair<std::shared_ptr<void>, AlertPresenter::Layout>> owners;
};

// The rounded panel with the title and message drawn at its top.
class AlertPanel : public View {
public:
    AlertPanel(Rect frame, std::optional<std::string> title, std::string message)
        : View(frame), title_(std::move(title)), message_(std::move(message)) {
        // The corners outside the rounded path must stay see-through; a filled background would
        // show the panel as a plain rectangle.
        setBackgroundColor(Color::clear());
    }
    static constexpr double kTextWidth = 238;
    // Adds 20 above, the title with a gap of 4, the message, and 20 below: a title 20 high and a
    // message 16 high give 20 + 24 + 16 + 20 = 80. drawRect() has to step through the same fonts,
    // width and gaps, or the text would no longer fit the space kept for it.
    static double textHeight(const std::optional<std::string>& title, const std::string& message) {
        double h = 20;
        if (title) h += textSize(*title, Font::boldSystemFont(17), {kTextWidth, 0}).height + 4;
        if (!message.empty()) h += textSize(message, Font::systemFont(13), {kTextWidth, 0}).height;
        return h + 20;
    }
    void drawRect(GraphicsContext& c, Rect) override {
        Rect b = bounds();
        c.setFillColor(Color::white(0.97));
        c.fillPath(BezierPath::roundedRect(b, 7));
        // Centres the text column: an alert panel 270 wide leaves (270 - 238) / 2 = 16 on each
        // side.
        double y = 20, x = (b.width() - kTextWidth) / 2;
        if (title_) {
            auto f = Font::boldSystemFont(17);
            Size s = textSize(*title_, f, {kTextWidth, 0});
            c.drawText(*title_, Rect(x, y, kTextWidth, s.height), f, Color::black(), TextAlignment::Center,
                       LineBreakMode::WordWrap);
            y += s.height + 4;
        }
        if (!message_.empty()) {
            auto f = Font::systemFont(13);
            Size s = textSize(message_, f, {kTextWidth, 0});
            c.drawText(message_, Rect(x, y, kTextWidth, s.height), f, Color::black(), TextAlignment::Center,
                       LineBreakMode::WordWrap);
        }
    }
    bool hasCustomDrawing() const override { return true; }

    std::string drawnText() const override {
        if (!title_) return message_;
        return message_.empty() ? *title_ : *title_ + "\n" + message_;
    }

private:
    std::optional<std::string> title_;
    std::string message_;
};

}  // namespace

std::vector<std::shared_ptr<void>> AlertPresenter::visibleOwners(Layout layout) {
    std::vector<std::shared_ptr<void>> out;
    for (auto& [owner, l] : fnd::Singletons::shared<VisibleAlerts>()->owners)
        if (l == layout) out.push_back(owner);
    return out;
}

std::shared_ptr<Button> AlertPresenter::buttonAtIndex(long index) const {
    // After hide() the list is empty, so each index gives null until the next show().
    return index >= 0 && index < static_cast<long>(buttons_.size()) ? buttons_[index] : nullptr;
}

void AlertPresenter::show(const std::shared_ptr<void>& owner, Layout layout, const Content& content,
                          std::function<void(long)> tapped) {
    if (window_) return;
    Size screen = Screen::mainScreen()->size();
    window_ = std::make_shared<Window>(Rect(0, 0, screen.width, screen.height));
    window_->setWindowLevel(WindowLevelAlert);
    // Until it is dismissed the alert alone takes input: touches by covering the screen, and
    // the keyboard's keys by being modal.
    window_->setModal(true);
    window_->setOpaque(false);
    window_->setBackgroundColor(Color::white(0, 0.4));

    const double buttonHeight = layout == Layout::Alert ? 44 : 44;
    double width = layout == Layout::Alert ? 270 : screen.width - 16;
    // With neither title nor message there is no text area, and the buttons start at the panel's
    // top edge. A title that is set but empty still takes up space.
    double textH = content.title || !content.message.empty() ? AlertPanel::textHeight(content.title, content.message) : 0;
    size_t n = content.buttons.size();
    // Two buttons in an alert sit side by side; otherwise they stack.
    bool sideBySide = layout == Layout::Alert && n == 2;
    // Three stacked buttons take 132, two side by side only 44. With 80 of text the panels are 212
    // and 124 high.
    double buttonsH = sideBySide ? buttonHeight : buttonHeight * n;
    double panelH = textH + buttonsH;
    // An alert is centred, while a sheet keeps 8 from the sides and the bottom. On a screen 320
    // wide the alert starts at x = 25 and the sheet is 304 wide.
    Rect panelFrame = layout == Layout::Alert
                          ? Rect((screen.width - width) / 2, (screen.height - panelH) / 2, width, panelH)
                          : Rect(8, screen.height - panelH - 8, width, panelH);
    auto panel = std::make_shared<AlertPanel>(panelFrame, content.title, content.message);
    window_->addSubview(panel);

    // In a sheet the cancel button is last; in a side-by-side alert it is on the left.
    buttons_.clear();
    for (size_t i = 0; i < n; ++i) {
        Rect f = sideBySide ? Rect(i * width / 2, textH, width / 2, buttonHeight)
                            : Rect(0, textH + i * buttonHeight, width, buttonHeight);
        // With cancel at index 0 or 1, it goes to x = 0 and the other button to x = 135, whatever
        // their order. Only the frame changes: buttons_ and the reported index still follow
        // content.buttons.
        if (sideBySide && content.cancelIndex && n == 2) {
            bool isCancel = static_cast<long>(i) == *content.cancelIndex;
            f = Rect(isCancel ? 0 : width / 2, textH, width / 2, buttonHeight);
        }
        auto b = std::make_shared<Button>(f, Button::Type::System);
        b->setTitle(content.buttons[i]);
        bool cancel = content.cancelIndex && static_cast<long>(i) == *content.cancelIndex;
        bool destructive = content.destructiveIndex && static_cast<long>(i) == *content.destructiveIndex;
        b->setTitleFont(cancel ? Font::boldSystemFont(17) : Font::systemFont(17));
        b->setTitleColor(destructive ? Color::rgb(255, 59, 48) : Color::rgb(0, 122, 255));
        long index = static_cast<long>(i);
        b->addAction("alertButton", [tapped, index](const std::shared_ptr<Control>&) {
            if (tapped) tapped(index);
        }, ControlEvent::TouchUpInside);
        panel->addSubview(b);
        buttons_.push_back(b);
    }
    // Serves only to find the list entry again in hide(); it is compared, not dereferenced.
    owner_ = owner.get();
    layout_ = layout;
    fnd::Singletons::shared<VisibleAlerts>()->owners.emplace_back(owner, layout);
    window_->setHidden(false);
    Application::shared()->addWindow(window_);
}

void AlertPresenter::hide() {
    if (!window_) return;
    // Emptying window_ first makes isVisible() false before the window is taken down, so a nested
    // hide() returns at once.
    auto window = std::move(window_);
    window_.reset();
    window->setHidden(true);
    Application::shared()->removeWindow(window);
    buttons_.clear();
    const void* owner = owner_;
    owner_ = nullptr;
    // The list's entry may hold the last reference to the owner (this presenter's own holder):
    // it goes last, once nothing here is touched any more.
    std::shared_ptr<void> last;
    if (fnd::Singletons::exists<VisibleAlerts>()) {
        auto& owners = fnd::Singletons::shared<VisibleAlerts>()->owners;
        for (auto it = owners.begin(); it != owners.end();)
            if (it->first.get() == owner) {
                // The move leaves an empty pointer for erase() to drop, so no owner's destructor
                // runs while the vector is being shifted.
                last = std::move(it->first);
                it = owners.erase(it);
            } else {
                ++it;
            }
    }
}

}  // namespace ui

/*
 * Gives screens a white background, a right bar button and small helpers for pushing and
 * backgrounds. A tap runs clickedBarButtonItemAction(), which looks up the stored block at that
 * moment, so the block can be changed without rebuilding the button.
 */
#include "app/chatkit/XHBaseViewController.h"

#include "platform/ui/control/BarButtonItem.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/widgets/ImageView.h"

void XHBaseViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::whiteColor());
}

std::string XHBaseViewController::barbuttonImageName(int64_t style) {
    switch (style) {
        case XHBarbuttonItemStyleSetting:
            return "barbuttonicon_set";
        case XHBarbuttonItemStyleMore:
            return "barbuttonicon_more";
        case XHBarbuttonItemStyleCamera:
            return "album_add_photo";
        default:
            return {};
    }
}

void XHBaseViewController::configureBarbuttonItemStyle(int64_t style, std::function<void()> action) {
    std::string name = barbuttonImageName(style);
    // A style such as 7 has no picture name, so a button already on the right stays and will run
    // the new block.
    if (!name.empty()) {
        auto item = ui::BarButtonItem::withImage(ui::Image::named(name), ui::BarButtonItem::Style::Bordered);
        // The controller's navigation item holds the button; a strong capture would form a cycle
        // and keep the screen alive.
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        item->setAction([weak](const ui::BarButtonItemPtr&) {
            if (auto self = std::static_pointer_cast<XHBaseViewController>(weak.lock()))
                self->clickedBarButtonItemAction();
        });
        navigationItem()->setRightBarButtonItem(item);
    }
    barbuttonItemAction_ = std::move(action);
}

void XHBaseViewController::clickedBarButtonItemAction() {
    if (barbuttonItemAction_) {
        auto action = barbuttonItemAction_;  // the block may replace itself
        action();
    }
}

void XHBaseViewController::setupBackgroundImage(const ui::ImagePtr& backgroundImage) {
    auto root = view();
    auto backgroundView = std::make_shared<ui::ImageView>(root->bounds());
    backgroundView->setImage(backgroundImage);
    // Index 0 is the back of the subview order; each call inserts another image view.
    root->insertSubview(backgroundView, 0);
}

void XHBaseViewController::pushNewViewController(const std::shared_ptr<ui::ViewController>& newViewController) {
    // Does nothing while the controller is in no navigation stack.
    if (auto nav = navigationController()) nav->pushViewController(newViewController, true);
}

void XHBaseViewController::showLoading() { showLoadingWithText(std::nullopt); }

// The shorter forms end in the two-argument one, so overriding that one catches all three.
void XHBaseViewController::showLoadingWithText(const std::optional<std::string>& text) {
    showLoadingWithText(text, view());
}

void XHBaseViewController::showLoadingWithText(const std::optional<std::string>&, const std::shared_ptr<ui::View>&) {}

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controller/ViewController.h"
#include "platform/ui/image/Image.h"

namespace ui {
class View;
}

// Right bar button pictures of configureBarbuttonItemStyle(); any other value makes no button.
enum XHBarbuttonItemStyle : int64_t {
    XHBarbuttonItemStyleSetting = 0,
    XHBarbuttonItemStyleMore = 1,
    XHBarbuttonItemStyleCamera = 2,
};

// Base of the kit's small screens: white background, portrait only, and a right bar button
// that runs a block. The loading hooks are for subclasses; here they show nothing.
class XHBaseViewController : public ui::ViewController {
public:
    static constexpr const char* kClassName = "XHBaseViewController";
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;

    const std::function<void()>& barbuttonItemAction() const { return barbuttonItemAction_; }
    void setBarbuttonItemAction(std::function<void()> action) { barbuttonItemAction_ = std::move(action); }

    // Styles 0 to 2 put a bordered button with the style's picture on the right; the block is
    // kept for every style.
    void configureBarbuttonItemStyle(int64_t style, std::function<void()> action);
    void clickedBarButtonItemAction();

    // A picture behind every other subview, as large as the view.
    void setupBackgroundImage(const ui::ImagePtr& backgroundImage);
    void pushNewViewController(const std::shared_ptr<ui::ViewController>& newViewController);

    virtual void showLoading();
    virtual void showLoadingWithText(const std::optional<std::string>& text);
    virtual void showLoadingWithText(const std::optional<std::string>& text, const std::shared_ptr<ui::View>& view);
    virtual void showSuccess() {}
    virtual void showError() {}
    virtual void hideLoading() {}

    // Picture name of a bar button style; empty for a style without a button.
    static std::string barbuttonImageName(int64_t style);

    unsigned supportedInterfaceOrientations() const override { return ui::InterfaceOrientationMaskPortrait; }
    bool shouldAutorotate() const override { return false; }
    static constexpr int64_t kPreferredInterfaceOrientationForPresentation = 1;  // portrait
    int64_t preferredInterfaceOrientationForPresentation() const {
        return kPreferredInterfaceOrientationForPresentation;
    }

private:
    std::function<void()> barbuttonItemAction_;
};

using XHBaseViewControllerPtr = std::shared_ptr<XHBaseViewController>;

#pragma once

#include <memory>
#include <vector>

#include "platform/ui/controller/TabBar.h"
#include "platform/ui/controller/ViewController.h"

namespace ui {

class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController&, const std::shared_ptr<ViewController>&) { return true; }
    virtual void didSelectViewController(TabBarController&, const std::shared_ptr<ViewController>&) {}
};

// Tabs of controllers above a 49-point tab bar; the selected child's view fills the view and
// the bar lies over its bottom.
class TabBarController : public ViewController {
public:
    static constexpr const char* kClassName = "TabBarController";

    TabBarController() = default;
    std::string className() const override { return kClassName; }

    void loadView() override;
    void viewDidLoad() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    long selectedIndex() const { return selected_; }
    void setSelectedIndex(long index);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<ViewController>& controller);

    // The bar; a subclass of TabBar can be put in place before the view loads.
    const std::shared_ptr<TabBar>& tabBar();
    void setTabBar(std::shared_ptr<TabBar> bar);

    void setDelegate(std::weak_ptr<TabBarControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }

    // Hides the bar while the selected navigation stack's top asks for it.
    void updateTabBarVisibility();

    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

private:
    void tapped(long index);
    void showSelected(const std::shared_ptr<ViewController>& from);

    std::vector<std::shared_ptr<ViewController>> tabs_;
    long selected_ = -1;
    std::shared_ptr<TabBar> bar_;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
};

using TabBarControllerPtr = std::shared_ptr<TabBarController>;

}  // namespace ui

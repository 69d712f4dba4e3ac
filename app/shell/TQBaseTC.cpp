/*
 * Creates the table on first use, makes this controller its delegate and data source, and adds it
 * to the view on load, with one row per entry of dataSource_.
 */
#include "app/shell/TQBaseTC.h"

#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/TabBarController.h"

const std::shared_ptr<ui::TableView>& TQBaseTC::tableView() {
    // Style and frame are fixed by the first call, so setTableViewStyle has to come before it.
    if (tableView_) return tableView_;
    ui::Rect frame = view()->bounds();
    auto nav = navigationController();
    // Fewer than two controllers on the stack means a root screen, whose tab bar takes space: a
    // view 800 high with a bar of 49 gets a table of 751.
    if (!nav || nav->viewControllers().size() < 2) {
        if (auto tabs = tabBarController()) frame.size.height -= tabs->tabBar()->frame().height();
    }
    tableView_ = std::make_shared<ui::TableView>(frame, tableViewStyle_);
    auto self = std::dynamic_pointer_cast<TQBaseTC>(shared_from_this());
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    return tableView_;
}

void TQBaseTC::viewDidLoad() {
    TQBaseVC::viewDidLoad();
    view()->addSubview(tableView());
}

long TQBaseTC::numberOfRowsInSection(ui::TableView&, long) { return static_cast<long>(dataSource_.size()); }

#include "app/spare/table/XHBaseTableViewController.h"

#include "app/spare/table/XHFoundationCommon.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/TabBarController.h"

XHBaseTableViewController::~XHBaseTableViewController() {
    dataSource_.clear();
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void XHBaseTableViewController::viewDidLoad() {
    XHBaseViewController::viewDidLoad();
    view()->addSubview(tableView());
}

const std::shared_ptr<ui::TableView>& XHBaseTableViewController::tableView() {
    // Loading the view first: viewDidLoad asks for the table and puts it on screen, and that
    // table is the one kept, whichever call came first.
    if (!tableView_) view();
    if (!tableView_) {
        ui::Rect frame = view()->bounds();
        auto navigation = navigationController();
        double tabBarHeight = 0;
        if (!navigation || navigation->viewControllers().size() < 2)
            if (auto tabs = tabBarController()) tabBarHeight = tabs->tabBar()->bounds().height();
        frame.size.height = frame.height() - (tabBarHeight + XHFoundationCommon::getAdapterHeight());
        tableView_ = std::make_shared<ui::TableView>(frame, tableViewStyle);
        auto self = std::dynamic_pointer_cast<XHBaseTableViewController>(shared_from_this());
        tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
        tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        if (!validateSeparatorInset() && tableViewStyle == ui::TableViewStyle::Grouped) {
            auto background = std::make_shared<ui::View>(tableView_->bounds());
            background->setBackgroundColor(tableView_->backgroundColor());
            tableView_->setBackgroundView(background);
        }
    }
    return tableView_;
}

// The separator inset is offered from system 7 on.
bool XHBaseTableViewController::validateSeparatorInset() { return XHFoundationCommon::systemMajorVersion() >= 7; }

void XHBaseTableViewController::configuraTableViewNormalSeparatorInset() {
    if (validateSeparatorInset()) tableView()->setSeparatorInset({});
}

// The platform table has no section index, so there is no index background to clear.
void XHBaseTableViewController::configuraSectionIndexBackgroundColorWithTableView(ui::TableView&) {}

#pragma once

#include <memory>

#include "app/chatkit/XHBaseViewController.h"
#include "platform/foundation/Value.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewDataSource.h"

// A screen that owns a table and its rows. Subclasses load rows in loadDataSource and supply
// the cells; the table is made at its first use, shorter by the tab bar at the root of a
// navigation stack.
class XHBaseTableViewController : public XHBaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "XHBaseTableViewController";
    std::string className() const override { return kClassName; }
    ~XHBaseTableViewController() override;

    void viewDidLoad() override;

    const std::shared_ptr<ui::TableView>& tableView();
    // Read when the table is made: set it before the first use of tableView().
    ui::TableViewStyle tableViewStyle = ui::TableViewStyle::Plain;
    fnd::Array& dataSource() { return dataSource_; }

    // Subclasses load their rows here.
    virtual void loadDataSource() {}

    bool validateSeparatorInset();
    void configuraTableViewNormalSeparatorInset();
    void configuraSectionIndexBackgroundColorWithTableView(ui::TableView& tableView);

    long numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    long numberOfRowsInSection(ui::TableView&, long) override { return static_cast<long>(dataSource_.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return nullptr; }

private:
    std::shared_ptr<ui::TableView> tableView_;
    fnd::Array dataSource_;
};

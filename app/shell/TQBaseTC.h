#pragma once

#include <memory>

#include "app/shell/TQBaseVC.h"
#include "platform/foundation/Value.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewDataSource.h"

// A table screen: one section whose rows are `dataSource`. The table stops above the tab bar
// when the screen is the root of its stack. Subclasses supply the cells.
class TQBaseTC : public TQBaseVC, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "TQBaseTC";
    std::string className() const override { return kClassName; }

    const std::shared_ptr<ui::TableView>& tableView();
    ui::TableViewStyle tableViewStyle() const { return tableViewStyle_; }
    void setTableViewStyle(ui::TableViewStyle s) { tableViewStyle_ = s; }
    fnd::Array& dataSource() { return dataSource_; }

    void viewDidLoad() override;
    long numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    long numberOfRowsInSection(ui::TableView&, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return nullptr; }

private:
    std::shared_ptr<ui::TableView> tableView_;
    ui::TableViewStyle tableViewStyle_ = ui::TableViewStyle::Plain;
    fnd::Array dataSource_;
};

/*
 * Declares a table screen that is its own data source and delegate over a list of strings. The
 * strings live in the controller and the table belongs to the view tree, so the accessor gives
 * null once the table is gone.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controller/ViewController.h"
#include "platform/ui/scroll/TableView.h"

// The device's blacklist of nicknames: swipe to delete; every deletion writes the whole list.
class TQSettingBlacklistViewController : public ui::ViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "TQSettingBlacklistViewController";
    std::string className() const override { return kClassName; }
    // The defaults key for both the load and the write-back; changing it leaves lists already
    // stored under the old key unread.
    static constexpr const char* kBlacklistKey = "keyReportBlacklist";
    static constexpr const char* kCellIdentifier = "blacklistCell";

    void loadView() override;
    void viewDidLoad() override;
    long numberOfRowsInSection(ui::TableView&, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return true; }
    void commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle style, ui::IndexPath indexPath) override;

    const std::vector<std::string>& blacklistArr() const { return blacklistArr_; }
    std::shared_ptr<ui::TableView> blacklistTableView() const { return blacklistTableView_.lock(); }

private:
    // Working copy of the stored array, in the same order: the row number is the index.
    std::vector<std::string> blacklistArr_;
    std::weak_ptr<ui::TableView> blacklistTableView_;
};

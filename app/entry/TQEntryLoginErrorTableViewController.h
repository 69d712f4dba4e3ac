/*
 * Declares the login help screen, a view controller that serves as data source and delegate of its
 * own table.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controller/ViewController.h"
#include "platform/ui/scroll/TableView.h"

// Login help: a static table of questions and answers.
class TQEntryLoginErrorTableViewController : public ui::ViewController,
                                             public ui::TableViewDataSource,
                                             public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "TQEntryLoginErrorTableViewController";
    std::string className() const override { return kClassName; }

    struct Row {
        // Plain pointers, so the text has to outlive the row; the list is built from string
        // literals, which do.
        const char* question;
        const char* answer;
    };
    static const std::vector<Row>& rows();

    void loadView() override;
    void viewDidLoad() override;
    long numberOfRowsInSection(ui::TableView&, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return kRowHeight; }

    std::shared_ptr<ui::TableView> tableView() const { return tableView_; }

private:
    // Used for both the reported row height and the cell's frame, so the two stay equal. It must
    // stay above 78, where the answer label ends.
    static constexpr double kRowHeight = 84;
    std::shared_ptr<ui::TableView> tableView_;
};

/*
 * Declares the settings table, which is its own data source and delegate over a fixed list of
 * rows. The three init methods copy the user's state into labels inside the cells, and
 * viewWillAppear calls them. The binding state found there is kept until a segue hands it on.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/controller/ViewController.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// The settings table of the signed-in user: nickname, gender (shown only) and the phone
// binding, then the store rating, the blacklist, the agreement, about and feedback rows.
class TQSettingViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "TQSettingViewController";
    std::string className() const override { return kClassName; }
    // These identifiers are used on both sides: the storyboard registers a push under each, and
    // the rows in sections_ name the one to perform. prepareForSegue also compares against this
    // one.
    static constexpr const char* kBindPhoneSegue = "goBindPhoneView";
    static constexpr const char* kNicknameSegue = "goNicknameView";
    static constexpr const char* kBlacklistSegue = "goBlacklistView";
    static constexpr const char* kAgreementSegue = "goAgreementView";
    static constexpr const char* kAboutSegue = "goAboutView";
    static constexpr const char* kFeedbackSegue = "goFeedbackView";

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void nicknameCellInit();
    void genderCellInit();
    void phoneBindCellInit();
    void prepareForSegue(const ui::StoryboardSegue& segue, const fnd::Value& sender) override;

    // Must match the number of lists loadView puts in sections_, as cellForRowAtIndexPath indexes
    // them without a check.
    long numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    long numberOfRowsInSection(ui::TableView&, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, long) override { return 20; }
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

    bool hasBinded() const { return hasBinded_; }
    std::shared_ptr<ui::Label> nicknameLabel() const { return nicknameLabel_.lock(); }
    std::shared_ptr<ui::Label> genderLabel() const { return genderLabel_.lock(); }
    std::shared_ptr<ui::Label> phoneBindLabel() const { return phoneBindLabel_.lock(); }
    std::shared_ptr<ui::ImageView> noticeImageView() const { return noticeImageView_.lock(); }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

private:
    // One line of the table: its ready-made cell and where a tap leads.
    struct Row {
        std::string title;
        std::string segue;  // empty: none
        std::shared_ptr<ui::TableViewCell> cell;
    };
    // Needs view() to exist, as the cell takes its width from it; with disclosure the cell gets a
    // chevron.
    std::shared_ptr<ui::TableViewCell> makeCell(const std::string& title, bool disclosure);

    // State as of the last phoneBindCellInit, false until then.
    bool hasBinded_ = false;
    std::shared_ptr<ui::TableView> tableView_;
    // Indexed by section, then by row.
    std::vector<std::vector<Row>> sections_;
    // Weak, as these views belong to the cells in sections_; the init methods check for null
    // before using them.
    std::weak_ptr<ui::Label> nicknameLabel_, genderLabel_, phoneBindLabel_;
    std::weak_ptr<ui::ImageView> noticeImageView_;
};

/*
 * Shows a fixed list of login questions and answers in a table whose rows cannot be selected.
 * loadView builds the table, then viewDidLoad makes the controller its data source and delegate,
 * and the table asks back for the count, cells and heights. Count and cells read the same list
 * from rows(), so a new entry there needs no other change.
 */
#include "app/entry/TQEntryLoginErrorTableViewController.h"

#include "app/entry/TQEntryStyle.h"

const std::vector<TQEntryLoginErrorTableViewController::Row>& TQEntryLoginErrorTableViewController::rows() {
    static const std::vector<Row> help = {
        {"提示“手机号未注册”", "只有在“设置 - 绑定手机”里验证过的手机号才能登录。请先用快速开始进入，再绑定手机号。"},
        {"忘记了密码", "在登录页点“忘记密码”，用绑定的手机号获取验证码，再设置一个新密码。"},
        {"收不到验证码", "请确认手机号是11位且信号正常；60秒后可以重新获取。"},
        {"换了新手机", "在新手机上用绑定的手机号和密码登录，卡片和动态都会跟着你。"},
    };
    return help;
}

void TQEntryLoginErrorTableViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    setTitle("登录遇到问题");
    // The 64 points at the top come off the height too, so the lower edges meet: a root 568 high
    // gives a table of 504.
    tableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 64, root->bounds().width(), root->bounds().height() - 64));
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setAllowsSelection(false);
    root->addSubview(tableView_);
}

void TQEntryLoginErrorTableViewController::viewDidLoad() {
    auto self = std::static_pointer_cast<TQEntryLoginErrorTableViewController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    addUnwindAction("unwindToLoginErrorView:");
}

long TQEntryLoginErrorTableViewController::numberOfRowsInSection(ui::TableView&, long) {
    return static_cast<long>(rows().size());
}

std::shared_ptr<ui::TableViewCell> TQEntryLoginErrorTableViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                              ui::IndexPath indexPath) {
    const Row& row = rows()[static_cast<size_t>(indexPath.row)];
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "loginHelpCell");
    cell->setFrame(ui::Rect(0, 0, table.bounds().width(), kRowHeight));
    const double w = table.bounds().width() - 30;
    auto question = tq::entry::label(ui::Rect(15, 8, w, 22), row.question, 16, ui::Color::black());
    // The answer ends at 32 + 46 = 78, inside the 84 point row. It shows two lines at most, so a
    // longer text needs a taller label and row.
    auto answer = tq::entry::label(ui::Rect(15, 32, w, 46), row.answer, 13, ui::Color::gray());
    answer->setNumberOfLines(2);
    cell->contentView()->addSubview(question);
    cell->contentView()->addSubview(answer);
    return cell;
}

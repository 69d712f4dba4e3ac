/*
 * Builds a two-section table from fixed cells that are made once and kept in sections_, so the
 * data source answers straight from that list. loadView creates the cells and keeps weak pointers
 * to the value labels and the dot; viewWillAppear refills them from the current user, which picks
 * up changes made on a pushed screen. A tap performs the segue named in the row, and
 * prepareForSegue passes the binding state to the phone screen on the way.
 */
#include "app/settings/TQSettingViewController.h"

#include "app/entry/TQEntryStyle.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQShareFunction.h"
#include "app/settings/TQSettingPhoneViewController.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"

namespace {

// Shared by the table, the cell frames and the label heights, so that they agree; the dot is
// centred from it too.
constexpr double kRowHeight = 48;

// The red notice dot of the phone row.
ui::ImagePtr noticeDot() {
    return ui::Image::draw(ui::Size(8, 8), 2, [](ui::GraphicsContext& context) {
        context.setFillColor(ui::Color::rgb(240, 60, 50));
        context.fillEllipse(ui::Rect(0, 0, 8, 8));
    });
}

}  // namespace

void TQSettingViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    setTitle("设置");
    root->setBackgroundColor(tq::entry::formBackgroundColor());
    tableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 64, root->bounds().width(), root->bounds().height() - 64),
                                                 ui::TableViewStyle::Grouped);
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setRowHeight(kRowHeight);
    tableView_->setBackgroundColor(tq::entry::formBackgroundColor());
    root->addSubview(tableView_);

    // A value sits at the right of its row: against the chevron where the row leads on, at the
    // row's margin where it does not.
    auto value = [](const std::shared_ptr<ui::TableViewCell>& cell, const std::string& text) {
        cell->layoutIfNeeded();  // the content view ends short of the accessory
        const auto& content = cell->contentView();
        const bool against = cell->accessoryType() != ui::TableViewCell::Accessory::None;
        // With no accessory and a content width of 320, right is 305 and the label spans 155 to
        // 305; with a chevron it ends at the content view's own edge.
        const double right = content->bounds().width() - (against ? 0 : 15);
        auto l = tq::entry::label(ui::Rect(right - 150, 0, 150, kRowHeight), text, 15, ui::Color::gray());
        l->setTextAlignment(ui::TextAlignment::Right);
        // Keeps the distance to the right edge when the cell changes width.
        l->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
        content->addSubview(l);
        return l;
    };
    auto nickname = makeCell("昵称", true);
    auto nicknameLabel = value(nickname, "");
    auto gender = makeCell("性别", false);
    auto genderLabel = value(gender, "");
    auto phone = makeCell("绑定手机", true);
    auto phoneLabel = value(phone, "未绑定");
    // Centred in the row: 48 / 2 - 4 puts the top at 20 and the bottom at 28.
    auto dot = std::make_shared<ui::ImageView>(ui::Rect(88, kRowHeight / 2 - 4, 8, 8));
    dot->setImage(noticeDot());
    phone->contentView()->addSubview(dot);
    nicknameLabel_ = nicknameLabel;
    genderLabel_ = genderLabel;
    phoneBindLabel_ = phoneLabel;
    noticeImageView_ = dot;

    // The order here is the order on screen and gives the index paths their meaning:
    // didSelectRowAtIndexPath finds the rating row by its position. The list also keeps the cells
    // alive, and with them the labels held weakly above.
    sections_ = {
        {{"昵称", kNicknameSegue, nickname}, {"性别", "", gender}, {"绑定手机", kBindPhoneSegue, phone}},
        {{"给我们评分", "", makeCell("给我们评分", true)},
         {"黑名单", kBlacklistSegue, makeCell("黑名单", true)},
         {"用户协议", kAgreementSegue, makeCell("用户协议", true)},
         {"关于", kAboutSegue, makeCell("关于", true)},
         {"意见反馈", kFeedbackSegue, makeCell("意见反馈", true)}},
    };
}

std::shared_ptr<ui::TableViewCell> TQSettingViewController::makeCell(const std::string& title, bool disclosure) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "settingCell");
    // The full width is set at once because loadView measures the content view to place the value
    // labels, before the table has laid out any cell.
    cell->setFrame(ui::Rect(0, 0, view()->bounds().width(), kRowHeight));
    cell->setBackgroundColor(ui::Color::whiteColor());
    cell->contentView()->addSubview(tq::entry::label(ui::Rect(15, 0, 160, kRowHeight), title, 16, ui::Color::black()));
    // Set before the cell is returned, since the value labels are placed by whether there is an
    // accessory.
    if (disclosure) cell->setAccessoryType(ui::TableViewCell::Accessory::DisclosureIndicator);
    return cell;
}

void TQSettingViewController::viewDidLoad() {
    auto self = std::static_pointer_cast<TQSettingViewController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    addUnwindAction("unwindToSettingView:");
}

// The pushed screens can change the nickname and the binding, so the values are read again at each
// appearance and not just once after loading.
void TQSettingViewController::viewWillAppear(bool) {
    nicknameCellInit();
    genderCellInit();
    phoneBindCellInit();
}

void TQSettingViewController::nicknameCellInit() {
    auto user = TQCustomUser::current();
    // No user or no nickname gives an empty label.
    if (auto label = nicknameLabel()) label->setText(user ? user->nickname().value_or("") : "");
}

void TQSettingViewController::genderCellInit() {
    auto user = TQCustomUser::current();
    // Zero reads as male and any other value as female; without a user the row shows male as well.
    if (auto label = genderLabel()) label->setText(user && user->gender() != 0 ? "女" : "男");
}

// The verified flag decides, not the presence of a number: the phone screen saves the number on
// the user before its code is checked, so a saved number may still be unverified. The result is
// kept in hasBinded_ for prepareForSegue.
void TQSettingViewController::phoneBindCellInit() {
    auto user = backend::BackendUser::currentUser();
    auto dot = noticeImageView();
    if (user && user->mobilePhoneVerified()) {
        if (dot) dot->setHidden(true);
        if (auto label = phoneBindLabel()) label->setText("已绑定");
        hasBinded_ = true;
    } else {
        if (dot) dot->setHidden(false);
        hasBinded_ = false;
    }
}

// The phone screen reads this flag in its viewDidLoad to choose between the form and the bound
// number, so it has to be set before that view loads.
void TQSettingViewController::prepareForSegue(const ui::StoryboardSegue& segue, const fnd::Value&) {
    if (segue.identifier() != kBindPhoneSegue) return;
    if (auto phone = std::dynamic_pointer_cast<TQSettingPhoneViewController>(segue.destinationViewController()))
        phone->setHasBinded(hasBinded_);
}

long TQSettingViewController::numberOfRowsInSection(ui::TableView&, long section) {
    // A section outside the list has no rows; the two real ones give 3 and 5.
    return section >= 0 && section < static_cast<long>(sections_.size()) ? static_cast<long>(sections_[section].size()) : 0;
}

std::shared_ptr<ui::TableViewCell> TQSettingViewController::cellForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    // Hands out the stored cell itself and does not reuse cells by identifier: the labels updated
    // by the init methods belong to these very cells.
    return sections_[static_cast<size_t>(indexPath.section)][static_cast<size_t>(indexPath.row)].cell;
}

void TQSettingViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    // The rating row leaves the app instead of pushing a screen, so it is matched by position. It
    // must stay first in the second section, or another row would open the store.
    if (indexPath.section == 1 && indexPath.row == 0) {
        TQShareFunction::goForAppStore();
        return;
    }
    const Row& row = sections_[static_cast<size_t>(indexPath.section)][static_cast<size_t>(indexPath.row)];
    // The gender row has no segue, so a tap on it is just deselected.
    if (!row.segue.empty()) performSegueWithIdentifier(row.segue);
}

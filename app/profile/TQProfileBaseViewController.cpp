/*
 * Builds and runs the body of a profile: a head that closes while the content scrolls, and below
 * it two pages side by side, the card face and the activities. loadView creates the views;
 * rebuildProfileViewModel then takes the model and connects the callbacks, and setHeadView and
 * cardFaceInit copy the model into the views. Activities pass from fetchActivities through pages_
 * into the table. The head's position lives in topConstraint_, and viewLayoutIfNeeded turns that
 * number into frames, so a change of the constant shows only after it has run.
 */
#include "app/profile/TQProfileBaseViewController.h"

#include <algorithm>

#include "app/activity/TQActivityTableViewCell.h"
#include "app/activity/detail/TQActivityDetailsViewController.h"
#include "app/model/TQCustomUser.h"
#include "app/profile/TQCardFaceSize.h"
#include "app/profile/TQProfileMotion.h"
#include "app/service/TQAvatarTagFrame.h"
#include "app/service/TQShareFunction.h"
#include "app/shell/StoryBoardUtilities.h"
#include "app/shell/TQCustom.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "app/viewmodel/TQGenderLook.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/kinds/refresh/PullToRefresh.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/graphics/Color.h"
#include "platform/ui/text/Font.h"

namespace {

using namespace tq::profile;

const ui::Color kAccent = ui::Color::rgb(35, 203, 54);
const ui::Color kPageBackground = ui::Color::rgb(240, 240, 240);
constexpr double kInfoMargin = 15;  // the name pill from the screen's edges

std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, const std::string& text, double size, ui::Color color) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setText(text);
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

// Both title colours are set here, so setTabSelected only has to flip the selected flag to
// recolour a tab.
std::shared_ptr<ui::Button> makeTabButton(ui::Rect frame, const std::string& title) {
    auto button = std::make_shared<ui::Button>(frame);
    button->setTitle(title);
    button->setTitleFont(ui::Font::systemFont(15));
    button->setTitleColor(ui::Color::gray());
    button->setTitleColor(kAccent, ui::ControlState::Selected);
    return button;
}

}  // namespace

TQProfileBaseViewController::~TQProfileBaseViewController() = default;

// shared_from_this needs a shared_ptr that already owns the controller, so this can't be used from
// the constructor or the destructor.
std::shared_ptr<TQProfileBaseViewController> TQProfileBaseViewController::baseSelf() {
    return std::static_pointer_cast<TQProfileBaseViewController>(shared_from_this());
}

// Created on first use and kept, so later calls share one action object.
std::shared_ptr<TQNetworkAction> TQProfileBaseViewController::activityAction() {
    if (!activityAction_) activityAction_ = std::make_shared<TQNetworkAction>();
    return activityAction_;
}

// ---- the scene ----

void TQProfileBaseViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(kPageBackground);
    root->setClipsToBounds(true);
    const double w = root->bounds().width();
    const double h = root->bounds().height();
    // Both constraints have to exist before viewLayoutIfNeeded at the end of this method, which
    // reads their constants.
    topConstraint_ = std::make_shared<ui::LayoutConstraint>(root, ui::LayoutConstraint::Attribute::Top, kHeadOpen);
    bottomConstraint_ = std::make_shared<ui::LayoutConstraint>(root, ui::LayoutConstraint::Attribute::Bottom, 0);
    // The pages go in before the head, so the head lies above them where the two meet. The layout
    // comes last because it touches views from both builders.
    buildPages(w, h);
    buildHead(w);
    viewLayoutIfNeeded();
}

// Stacks the head from back to front at its full open height: picture, veil, avatar, headwear,
// button, name pill, title bar. Later subviews lie above earlier ones, so the setting button
// covers the avatar and takes the taps there. Closing the head later moves this view up and does
// not shrink it.
void TQProfileBaseViewController::buildHead(double w) {
    auto root = view();
    headView_ = std::make_shared<ui::View>(ui::Rect(0, 0, w, kHeadOpen));
    headView_->setClipsToBounds(true);
    headView_->setBackgroundColor(ui::Color::darkGray());
    root->addSubview(headView_);

    profileImageView_ = std::make_shared<ui::ImageView>(headView_->bounds());
    profileImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    profileImageView_->setClipsToBounds(true);
    headView_->addSubview(profileImageView_);
    // A veil over the blurred picture keeps the white texts readable on a light avatar.
    auto veil = std::make_shared<ui::View>(headView_->bounds());
    veil->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.2));
    veil->setUserInteractionEnabled(false);
    headView_->addSubview(veil);

    const ui::Rect avatar(w / 2 - kAvatarSide / 2, 78, kAvatarSide, kAvatarSide);
    avatarImageView_ = std::make_shared<ui::ImageView>(avatar);
    avatarImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    avatarImageView_->layer().setCornerRadius(kAvatarSide / 2);
    avatarImageView_->setClipsToBounds(true);
    headView_->addSubview(avatarImageView_);
    avatarTagImageView_ = std::make_shared<ui::ImageView>(tq::avatarTagFrameForAvatar(avatar));
    avatarTagImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    avatarTagImageView_->setUserInteractionEnabled(false);
    headView_->addSubview(avatarTagImageView_);
    avatarSettingButton_ = std::make_shared<ui::Button>(avatar);
    headView_->addSubview(avatarSettingButton_);

    userInfoView_ = std::make_shared<TQUserInfoView>(ui::Rect(w / 2 - 50, avatar.maxY() + 14, 100, 20));
    userInfoView_->awakeFromNib();
    headView_->addSubview(userInfoView_);
    // 100 is only a starting width; setHeadView replaces it once the name and title have been
    // measured.
    userInfoViewWidthConstraint_ =
        std::make_shared<ui::LayoutConstraint>(userInfoView_, ui::LayoutConstraint::Attribute::Width, 100);

    titleBarView_ = std::make_shared<ui::View>(ui::Rect(0, 20, w, 44));
    headView_->addSubview(titleBarView_);
    buildTitleBar(*titleBarView_);
}

// Below the tab row lies a horizontal scroll view with content two widths wide: the card page at x
// = 0 and the activity table at x = w. The horizontal offset alone therefore tells which page is
// showing, and setHeadView, showLeft and showRight rely on that.
void TQProfileBaseViewController::buildPages(double w, double h) {
    auto root = view();
    pagesView_ = std::make_shared<ui::View>(ui::Rect(0, kHeadOpen, w, h - kHeadOpen));
    pagesView_->setBackgroundColor(kPageBackground);
    root->addSubview(pagesView_);

    tabRowView_ = std::make_shared<ui::View>(ui::Rect(0, 0, w, kTabRowHeight));
    tabRowView_->setBackgroundColor(ui::Color::whiteColor());
    pagesView_->addSubview(tabRowView_);
    // Each 80-point button is centred kIndicatorOffset to one side of the middle, exactly where
    // the bar stops for it. The 3 points left free at the bottom of the row are the bar's height.
    selectCardButton_ = makeTabButton(ui::Rect(w / 2 - kIndicatorOffset - 40, 0, 80, kTabRowHeight - 3), "卡牌");
    selectActivityButton_ = makeTabButton(ui::Rect(w / 2 + kIndicatorOffset - 40, 0, 80, kTabRowHeight - 3), "动态");
    tabRowView_->addSubview(selectCardButton_);
    tabRowView_->addSubview(selectActivityButton_);
    boundryImageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, kTabRowHeight - 3, 44, 3));
    boundryImageView_->setImage(ui::Image::named("dynamic_nav_selected_boundary"));
    // Without the bundled picture, a plain accent-coloured bar still marks the selected tab.
    if (!boundryImageView_->image()) boundryImageView_->setBackgroundColor(kAccent);
    tabRowView_->addSubview(boundryImageView_);
    // The constant counts leftwards from the row's middle: the bar's centre is w / 2 minus the
    // constant. A positive value puts it under the card tab, a negative one under the activity
    // tab.
    boundryImageConstraint_ =
        std::make_shared<ui::LayoutConstraint>(boundryImageView_, ui::LayoutConstraint::Attribute::CenterX, kIndicatorOffset);

    const double pageHeight = pagesView_->bounds().height() - kTabRowHeight;
    profileScrollView_ = std::make_shared<ui::ScrollView>(ui::Rect(0, kTabRowHeight, w, pageHeight));
    profileScrollView_->setContentSize(ui::Size(2 * w, pageHeight));
    profileScrollView_->setShowsHorizontalScrollIndicator(false);
    profileScrollView_->setBounces(false);
    pagesView_->addSubview(profileScrollView_);

    buildCardPage(w, pageHeight);

    userActivityTableView_ = std::make_shared<ui::TableView>(ui::Rect(w, 0, w, pageHeight));
    userActivityTableView_->setBackgroundColor(kPageBackground);
    userActivityTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    profileScrollView_->addSubview(userActivityTableView_);
    // Centred on the second page, hence the extra w in x. It stays hidden until a successful
    // refresh brings an empty list.
    userActivityNoticeImageView_ = std::make_shared<ui::ImageView>(ui::Rect(w + w / 2 - 100, 40, 200, 30));
    userActivityNoticeImageView_->addSubview(makeLabel(ui::Rect(0, 0, 200, 30), "还没有发布过动态", 14, ui::Color::gray()));
    userActivityNoticeImageView_->setHidden(true);
    profileScrollView_->addSubview(userActivityNoticeImageView_);
}

// The content height comes from the whole screen less the closed head, not from the page's present
// height. With a root as tall as the screen it exceeds the page by kHeadOpen - kHeadClosed +
// kTabRowHeight, which gives the card page the vertical scrolling that moves the head.
void TQProfileBaseViewController::buildCardPage(double w, double pageHeight) {
    const ui::Size face = tq::cardFaceSize();
    const double contentHeight = ui::Screen::mainScreen()->bounds().height() - kHeadClosed;
    cardScrollView_ = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, w, pageHeight));
    cardScrollView_->setContentSize(ui::Size(w, contentHeight));
    cardScrollView_->setAlwaysBounceVertical(true);
    profileScrollView_->addSubview(cardScrollView_);
    cardScrollContentView_ = std::make_shared<ui::View>(ui::Rect(0, 0, w, contentHeight));
    cardScrollView_->addSubview(cardScrollContentView_);
    cardScrollViewHeightConstraint_ = std::make_shared<ui::LayoutConstraint>(
        cardScrollContentView_, ui::LayoutConstraint::Attribute::Height, contentHeight);

    // 32 is half of the 64 points cardFaceSize takes off the screen's width, so the face is
    // centred on a view as wide as the screen.
    cardView_ = std::make_shared<TQCardView>(ui::Rect(32, kCardTop, face.width, face.height));
    cardView_->awakeFromNib();
    cardScrollContentView_->addSubview(cardView_);
    cardViewHeightConstraint_ =
        std::make_shared<ui::LayoutConstraint>(cardView_, ui::LayoutConstraint::Attribute::Height, face.height);
    cardViewWidthConstraint_ =
        std::make_shared<ui::LayoutConstraint>(cardView_, ui::LayoutConstraint::Attribute::Width, face.width);

    // The button, badge and countdown are all placed from the face's lower edge, so a taller face
    // pushes them down together.
    const double buttonY = kCardTop + face.height + 16;
    getCardButton_ = std::make_shared<ui::Button>(ui::Rect(w / 2 - 80, buttonY, 160, 40));
    getCardButton_->setTitle(std::string("抽卡"));
    getCardButton_->setTitleFont(ui::Font::boldSystemFont(16));
    getCardButton_->setTitleColor(ui::Color::whiteColor());
    getCardButton_->setTitleColor(ui::Color::white(1, 0.7), ui::ControlState::Disabled);
    // Two pictures are drawn, accent for normal and grey for disabled, so setting the enabled flag
    // is enough to change the look. The radius of 20 is half the height and gives round ends.
    getCardButton_->setBackgroundImage(ui::Image::draw(ui::Size(160, 40), 2, [](ui::GraphicsContext& c) {
        c.setFillColor(kAccent);
        c.fillPath(ui::BezierPath::roundedRect(ui::Rect(0, 0, 160, 40), 20));
    }));
    getCardButton_->setBackgroundImage(ui::Image::draw(ui::Size(160, 40), 2, [](ui::GraphicsContext& c) {
        c.setFillColor(ui::Color::lightGray());
        c.fillPath(ui::BezierPath::roundedRect(ui::Rect(0, 0, 160, 40), 20));
    }), ui::ControlState::Disabled);
    cardScrollContentView_->addSubview(getCardButton_);

    // The badge sits on the button's top right corner: it starts 16 points before the right edge
    // at w / 2 + 80, ends 6 points past it and rises 8 points above. A radius of 11 on 22 points
    // makes it a circle.
    getCardNumBackgroundImageView_ = std::make_shared<ui::ImageView>(ui::Rect(w / 2 + 80 - 16, buttonY - 8, 22, 22));
    getCardNumBackgroundImageView_->setBackgroundColor(ui::Color::rgb(240, 60, 50));
    getCardNumBackgroundImageView_->layer().setCornerRadius(11);
    getCardNumBackgroundImageView_->setClipsToBounds(true);
    cardScrollContentView_->addSubview(getCardNumBackgroundImageView_);
    // The number is a sibling of its red badge, not a subview, so hiding one does not hide the
    // other.
    getCardNumLabel_ = makeLabel(getCardNumBackgroundImageView_->frame(), "", 12, ui::Color::whiteColor());
    cardScrollContentView_->addSubview(getCardNumLabel_);

    cardLimitTimeLabel_ = makeLabel(ui::Rect(w / 2 - 100, buttonY + 48, 200, 24), "", 13, ui::Color::whiteColor());
    cardLimitTimeLabel_->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.45));
    cardScrollContentView_->addSubview(cardLimitTimeLabel_);

    // What each screen shows of the draw is its own: hidden until it says so.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             getCardButton_, getCardNumBackgroundImageView_, getCardNumLabel_, cardLimitTimeLabel_})
        v->setHidden(true);
}

// Connects the table, the scroll views and the tab buttons to this controller once. It runs at
// every model rebuild, and the flag stops the refresh controls and button targets from being added
// again. The views must exist by then, so loadView has to come first. Delegates go in as weak_ptr,
// because the controller owns these views and strong references back would form a cycle.
void TQProfileBaseViewController::attachRefreshControls() {
    if (refreshAttached_) return;
    refreshAttached_ = true;
    auto self = baseSelf();
    userActivityTableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    userActivityTableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    // Both scroll views report to the same callbacks; scrollViewWillEndDragging tells them apart
    // by address.
    profileScrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(std::shared_ptr<ui::ScrollViewDelegate>(self)));
    cardScrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(std::shared_ptr<ui::ScrollViewDelegate>(self)));
    kinds::PullToRefresh::addPullToRefresh(userActivityTableView_, self, &TQProfileBaseViewController::activityDataRefresh);
    kinds::PullToRefresh::addInfiniteScrolling(userActivityTableView_, self, &TQProfileBaseViewController::addActivityData);
    using E = ui::ControlEvent;
    selectCardButton_->addTarget(self, &TQProfileBaseViewController::selectCardViewAction, E::TouchUpInside);
    selectActivityButton_->addTarget(self, &TQProfileBaseViewController::selectActivityAction, E::TouchUpInside);
}

// ---- model and head ----

void TQProfileBaseViewController::rebuildProfileViewModel() {
    // Replaces the whole model. The views keep their old content until setHeadView and
    // cardFaceInit are run.
    profileViewModel_ = TQProfileViewModel::initWithUser(shownUser(), shownSpecial());
    attachRefreshControls();
}

// One picture serves two views: blurred behind the head and sharp in the round avatar. A null
// picture changes nothing, so whatever placeholders the caller has set stay visible.
void TQProfileBaseViewController::showAvatarPicture(const ui::ImagePtr& picture) {
    if (!picture) return;
    profileImageView_->setImage(TQShareFunction::imageBluredWithImage(picture, kBlurRadius));
    avatarImageView_->layer().setCornerRadius(kAvatarSide / 2);
    avatarImageView_->setClipsToBounds(true);
    avatarImageView_->setImage(picture);
}

// Refills the whole head from the current model and can be run again after each rebuild. Every
// branch therefore also sets or clears what an earlier model may have left behind.
void TQProfileBaseViewController::setHeadView() {
    const auto& m = profileViewModel_;
    avatarImageView_->layer().setCornerRadius(kAvatarSide / 2);
    avatarImageView_->setClipsToBounds(true);
    // The placeholder goes in first, so the avatar shows something while the picture loads, and
    // keeps it if the load fails or there is no source.
    avatarImageView_->setImage(TQGenderLook::avatarPlaceholderOrNeutral(m.profileDefaultImage()));

    const auto& source = m.profileImageStr();
    // A download still running is cancelled first, since its completion would call
    // showAvatarPicture and put the earlier avatar over this one. If the named bundle picture is
    // not found, the default background and the placeholder remain.
    if (m.isSpecial()) {
        // The shapeshifted look names a bundle picture (the card's figure), not a URL.
        kinds::RemoteImageView::cancelCurrentImageLoad(profileImageView_);
        profileImageView_->setImage(m.profileDefaultImage());
        showAvatarPicture(source ? ui::Image::named(*source) : nullptr);
    } else if (source && !source->empty()) {
        // The download can outlast the page, so its completion holds the controller weakly and
        // does nothing once it is gone.
        std::weak_ptr<TQProfileBaseViewController> weak = baseSelf();
        kinds::RemoteImageOptions options;
        options.highPriority = true;
        // The load belongs to the background view, but its completion fills the background and the
        // avatar together through showAvatarPicture.
        kinds::RemoteImageView::setImageWithURL(
            profileImageView_, *source, m.profileDefaultImage(),
            [weak](ui::ImagePtr image, fnd::MaybeError error) {
                auto self = weak.lock();
                if (self && image && !error) self->showAvatarPicture(image);
            },
            options);
    } else {
        // With no picture to load, an earlier download must still be stopped, or it would bring
        // back the previous avatar.
        kinds::RemoteImageView::cancelCurrentImageLoad(profileImageView_);
        profileImageView_->setImage(m.profileDefaultImage());
    }

    if (m.imageArr() && !m.imageArr()->empty()) {
        avatarTagStartAnimationWithImageArray(*avatarTagImageView_, *m.imageArr());
    } else {
        // An empty list followed by a null image removes headwear left by the previous model.
        avatarTagStartAnimationWithImageArray(*avatarTagImageView_, {});
        avatarTagImageView_->setImage(nullptr);
    }

    if (auto gender = userInfoView_->userGenderImageView()) gender->setImage(m.profileGenderImage());
    // Name and title are laid out first because their measured widths decide the width of the
    // pill.
    const double nameWidth = userInfoView_->layoutUserNameLabel(m.profileNameStr());
    const double titleWidth = userInfoView_->layoutTitleLabel(m.profileTitleStr(), m.profileTitleImage());
    userInfoViewWidthConstraint_->setConstant(
        userInfoView_->getWidthForInfoViewFromNameWidth(nameWidth, titleWidth, false, m.voiceIconGender()));
    // The pill keeps a margin from the screen's edges; a name too long for that is cut inside it.
    const double width = std::min(userInfoViewWidthConstraint_->constant(),
                                  std::max(0.0, headView_->bounds().width() - 2 * kInfoMargin));
    auto frame = userInfoView_->frame();
    // The constraint keeps the wanted width and the frame gets the capped one. On a 320-point head
    // the cap is 320 - 2 × 15 = 290: a wanted 340 gives x = 160 - 145 = 15, a wanted 200 gives x =
    // 60.
    userInfoView_->setFrame(ui::Rect(headView_->bounds().width() / 2 - width / 2, frame.y(), width, frame.height()));
    userInfoView_->layoutIfNeeded();

    // The selected tab is taken from the page on screen, so refilling the head does not switch
    // pages. At a width of 320, offsets below 160 count as the card page.
    setTabSelected(profileScrollView_->contentOffset().x < profileScrollView_->bounds().width() / 2);
}

// ---- card face ----

void TQProfileBaseViewController::cardFaceInit() {
    // Sizes the card page again and then fills the face from the model. Each constraint is set
    // first and the frame taken from its constant, so the two agree.
    const auto& m = profileViewModel_;
    const ui::Size face = tq::cardFaceSize();
    cardScrollViewHeightConstraint_->setConstant(ui::Screen::mainScreen()->bounds().height() - kHeadClosed);
    auto content = cardScrollContentView_->frame();
    cardScrollContentView_->setFrame(
        ui::Rect(content.x(), content.y(), content.width(), cardScrollViewHeightConstraint_->constant()));
    // The scroll view's content size has to match the content view's new height, or its lower end
    // could not be reached by scrolling.
    cardScrollView_->setContentSize(ui::Size(cardScrollView_->bounds().width(), cardScrollViewHeightConstraint_->constant()));
    cardViewHeightConstraint_->setConstant(face.height);
    cardViewWidthConstraint_->setConstant(face.width);
    auto frame = cardView_->frame();
    cardView_->setFrame(ui::Rect(frame.x(), frame.y(), cardViewWidthConstraint_->constant(), cardViewHeightConstraint_->constant()));
    cardView_->layoutIfNeeded();
    // The outlets are weak and a host may register its own face, so any of the three can be null
    // and is then skipped.
    if (auto photo = cardView_->cardPhotoImageView()) photo->setImage(m.profileCardImage());
    if (auto title = cardView_->cardSkillTitleLabel()) title->setText(m.profileCardTitle());
    // A card without a description gets an empty text, which removes the one from the card shown
    // before.
    if (auto detail = cardView_->cardSkillDetailLabel()) detail->setText(m.profileCardDetail().value_or(""));
}

// ---- activities ----

void TQProfileBaseViewController::activityDataRefresh() {
    if (isRefresh_) return;  // one refresh at a time: two answers would both fill the list
    isRefresh_ = true;
    // Clearing the rows must be followed by a reload at once, or the table would still count on
    // rows that are gone. The list then stays empty until the answer arrives.
    pages_.clear();
    userActivityTableView_->reloadData();
    std::weak_ptr<TQProfileBaseViewController> weak = baseSelf();
    fetchActivities([weak](std::optional<TQNetworkAction::ActivityList> list, fnd::MaybeError error) {
        auto self = weak.lock();
        if (!self) return;
        auto table = self->userActivityTableView_;
        if (list && !error) {
            // refresh answers whether at least a full page of five came. Three activities are all
            // shown and infinite scrolling goes off; with twelve, five are shown and it stays on
            // for the rest.
            bool more = self->pages_.refresh(*list);
            self->userActivityNoticeImageView_->setHidden(!self->pages_.activityArr().empty());
            kinds::PullToRefresh::setShowsInfiniteScrolling(table, more);
            table->reloadData();
        }
        // Success and failure both pass through here. If isRefresh_ stayed true, every later
        // refresh would return at the guard above.
        kinds::PullToRefresh::stopPullToRefresh(table);
        self->isRefresh_ = false;
    });
}

// Appends rows already held in pages_, so no request is made and the work is done on return. The
// indicator is stopped even when nothing was appended, since it would otherwise keep turning at
// the end of the list.
void TQProfileBaseViewController::addActivityData() {
    if (pages_.addNext()) userActivityTableView_->reloadData();
    kinds::PullToRefresh::stopInfiniteScrolling(userActivityTableView_);
}

// Counts the rows shown so far, not the whole held list. cellForRowAtIndexPath indexes the same
// array, and the two must stay on the same one.
long TQProfileBaseViewController::numberOfRowsInSection(ui::TableView&, long) {
    return static_cast<long>(pages_.currentActivityArr().size());
}

std::shared_ptr<ui::TableViewCell> TQProfileBaseViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                      ui::IndexPath indexPath) {
    // When there is no cell to reuse, or it has another type, the cast gives null and a new cell
    // is made.
    auto cell = std::dynamic_pointer_cast<TQActivityTableViewCell>(
        table.dequeueReusableCellWithIdentifier(TQActivityTableViewCell::kClassName));
    if (!cell) cell = TQActivityTableViewCell::cellInit();
    const auto& rows = pages_.currentActivityArr();
    // A row outside the shown list gives back the cell unfilled, so the array is not read past its
    // end.
    if (!cell || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size()) return cell;
    auto model = TQActivityViewModel::initWithModel(rows[static_cast<size_t>(indexPath.row)]);
    // An activity without an avatar URL of its own takes the one of activityUser().
    if (!model.avatarImageUrl())
        if (auto user = activityUser()) model.setAvatarImageUrl(TQCustomUser(user).avatarUrl());
    model.setAvatarTagImageArray(std::nullopt);  // a profile's rows carry no headwear
    cell->fillWithViewModel(model, indexPath.row);
    // Nor a chat: the profile is the user's own or already the person to talk to.
    if (auto chat = cell->toChatButton()) chat->setHidden(true);
    return cell;
}

// Opens the details of the tapped activity. The row is checked before the progress view appears,
// so the early return leaves nothing on screen. The activity and its user are handed over before
// presenting, and the progress view is hidden even if the scene has another type and nothing is
// presented.
void TQProfileBaseViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    const auto& rows = pages_.currentActivityArr();
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size()) return;
    auto root = view();
    kinds::ProgressHud::show(root, true);
    auto page = StoryBoardUtilities::viewControllerForStoryboardName(kActivityDetailStoryboard,
                                                                     TQActivityDetailsViewController::kClassName);
    if (auto details = std::dynamic_pointer_cast<TQActivityDetailsViewController>(page)) {
        details->setThisActivity(rows[static_cast<size_t>(indexPath.row)]);
        details->setActivityUser(activityUser());
        presentViewController(details, true);
    }
    kinds::ProgressHud::hideAll(root, true);
}

// ---- pages and head movement ----

void TQProfileBaseViewController::setTabSelected(bool card) {
    // Exactly one tab is selected at a time. boundryViewAnimation reads the side from
    // selectCardButton_, so this has to run before it.
    selectCardButton_->setSelected(card);
    selectActivityButton_->setSelected(!card);
}

void TQProfileBaseViewController::selectCardViewAction(const std::shared_ptr<ui::Button>&) { showLeft(); }

void TQProfileBaseViewController::selectActivityAction(const std::shared_ptr<ui::Button>&) { showRight(); }

// Reached from a tap on the tab and from the end of a drag. Offset, tab and bar change together
// here, so they can't disagree about the page.
void TQProfileBaseViewController::showLeft() {
    profileScrollView_->setContentOffset(ui::Point(0, 0), true);
    setTabSelected(true);
    boundryViewAnimation();
}

void TQProfileBaseViewController::showRight() {
    profileScrollView_->setContentOffset(ui::Point(profileScrollView_->bounds().width(), 0), true);
    setTabSelected(false);
    boundryViewAnimation();
}

// Slides the bar under the selected tab. The new constant is stored before the animation, so a
// viewLayoutIfNeeded running in between, when the head moves, computes the same place for the bar.
void TQProfileBaseViewController::boundryViewAnimation() {
    boundryImageConstraint_->setConstant(selectCardButton_->isSelected() ? kIndicatorOffset : -kIndicatorOffset);
    std::weak_ptr<TQProfileBaseViewController> weak = baseSelf();
    ui::View::animate(kAnimationDuration, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto& bar = self->boundryImageView_;
        const double centre = self->tabRowView_->bounds().width() / 2 - self->boundryImageConstraint_->constant();
        auto f = bar->frame();
        bar->setFrame(ui::Rect(centre - f.width() / 2, f.y(), f.width(), f.height()));
    });
}

// Turns the constants into frames; topConstraint_ holds the y where the head ends and the pages
// begin. Everything is computed afresh from the constants and the root's bounds, so repeated calls
// give the same result. moveHeadTo runs it inside an animation block to make the frames glide.
void TQProfileBaseViewController::viewLayoutIfNeeded() {
    auto root = view();
    const double w = root->bounds().width();
    const double h = root->bounds().height();
    const double top = topConstraint_->constant();
    // The head keeps its full height and slides up: y is 0 when open and kHeadClosed - kHeadOpen
    // when closed.
    headView_->setFrame(ui::Rect(0, top - kHeadOpen, w, kHeadOpen));
    // The avatar and the name fade out as the head closes under the title bar, which stays.
    const double open = std::clamp((top - kHeadClosed) / (kHeadOpen - kHeadClosed), 0.0, 1.0);
    for (const auto& v : {std::static_pointer_cast<ui::View>(avatarImageView_), std::static_pointer_cast<ui::View>(avatarTagImageView_),
                          std::static_pointer_cast<ui::View>(avatarSettingButton_), std::static_pointer_cast<ui::View>(userInfoView_)})
        v->setAlpha(open);
    // The head has moved up by kHeadOpen - top, and the bar moves down inside it by the same
    // amount, so on the screen it stays at y = 20.
    titleBarView_->setFrame(ui::Rect(0, 20 + kHeadOpen - top, w, 44));
    // The pages grow as the head closes. The lower limit of one tab row keeps the page height
    // below from turning negative.
    const double pagesHeight = std::max(kTabRowHeight, h - top - bottomConstraint_->constant());
    pagesView_->setFrame(ui::Rect(0, top, w, pagesHeight));
    const double pageHeight = pagesHeight - kTabRowHeight;
    profileScrollView_->setFrame(ui::Rect(0, kTabRowHeight, w, pageHeight));
    profileScrollView_->setContentSize(ui::Size(2 * w, pageHeight));
    cardScrollView_->setFrame(ui::Rect(0, 0, w, pageHeight));
    userActivityTableView_->setFrame(ui::Rect(w, 0, w, pageHeight));
    // Uses the same formula as boundryViewAnimation, so a layout does not shift the bar.
    const double centre = w / 2 - boundryImageConstraint_->constant();
    auto bar = boundryImageView_->frame();
    boundryImageView_->setFrame(ui::Rect(centre - bar.width() / 2, bar.y(), bar.width(), bar.height()));
}

// The first layout settles the frames at the old constant outside the animation, so the block
// animates only the way from there to the new one.
void TQProfileBaseViewController::moveHeadTo(double constant) {
    viewLayoutIfNeeded();
    topConstraint_->setConstant(constant);
    std::weak_ptr<TQProfileBaseViewController> weak = baseSelf();
    ui::View::animate(kAnimationDuration, [weak] {
        if (auto self = weak.lock()) self->viewLayoutIfNeeded();
    });
}

void TQProfileBaseViewController::tableViewAndHeadViweUpAnimation() { moveHeadTo(kHeadClosed); }

void TQProfileBaseViewController::tableViewAndHeadViewDownAnimation() { moveHeadTo(kHeadOpen); }

// Remembers where the head and the page stood when the finger went down; the two callbacks below
// compare against these values.
void TQProfileBaseViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    beginDraggingConstant_ = topConstraint_->constant();
    beginContentOffsetX_ = scrollView.contentOffset().x;
}

void TQProfileBaseViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const ui::Point offset = scrollView.contentOffset();
    const double current = topConstraint_->constant();
    const double next = headOffsetAfterScroll(current, offset.y);
    // Only a real change of the head's position costs a full layout; sideways paging and scrolling
    // that leaves the head in place skip it.
    if (next != current) {
        topConstraint_->setConstant(next);
        viewLayoutIfNeeded();
    }
    // Measured from the start of the drag, not from the previous event, so at the end it describes
    // the drag as a whole.
    moveAction_ = static_cast<int>(moveOf(beginContentOffsetX_, offset.x));
}

void TQProfileBaseViewController::scrollViewWillEndDragging(ui::ScrollView& scrollView, ui::Point, ui::Point& target) {
    // A drag can leave the head half open. The start and present positions decide whether it
    // glides to one end; an empty result leaves it where it is.
    if (auto snap = headSnapTarget(beginDraggingConstant_, topConstraint_->constant())) {
        if (*snap == kHeadOpen)
            tableViewAndHeadViewDownAnimation();
        else
            tableViewAndHeadViweUpAnimation();
    }
    // The rest chooses a page and concerns the horizontal scroll view alone; a drag in another
    // scroll view ends here.
    if (&scrollView != profileScrollView_.get()) return;
    const double w = scrollView.bounds().width();
    auto page = pageAfterDrag(static_cast<Move>(moveAction_), scrollView.contentOffset().x, w);
    if (!page) return;
    // The target is overwritten with the chosen page's offset, because the scroll view would
    // otherwise coast to its own resting point, away from the page being shown. When no page is
    // chosen, the target stays untouched.
    if (*page == Page::Activities) {
        showRight();
        target = ui::Point(w, target.y);
    } else {
        showLeft();
        target = ui::Point(0, target.y);
    }
}

/*
 * Runs the signed-in user's own profile: the card draw with its free draws and waiting time, the
 * choice of a drawn card, the avatar upload, the offer of extra draws, the first-use guide and the
 * way to the settings. The user record is the source; profileViewModel_ is a reading of it, so
 * after a change the code calls rebuildProfileViewModel before it refreshes the card page. canDraw
 * decides whether a draw is allowed, from the catalogue, the free draws, the server clock and
 * cardLimitSec_. A chosen card, granted draws and a new avatar are put back on the device when the
 * server save fails.
 */
#include "app/profile/TQProfileViewController.h"

#include "app/model/LooseValue.h"
#include "app/model/TQCustomUser.h"
#include "app/profile/TQCountdownText.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "app/service/TQSkill.h"
#include "app/service/YVTimeSystem.h"
#include "app/service/chat/CDCache.h"
#include "app/shell/TQMainTabBar.h"
#include "app/shell/TQMainTabBarViewController.h"
#include "app/viewmodel/TQCardCountdown.h"
#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/backend/sdk/OnlineParameters.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/view/Window.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/graphics/Color.h"
#include "platform/ui/text/Font.h"

// The observers and the timer would otherwise stay registered after the screen is gone, and the
// guide's view would stay up with nobody left to answer it.
TQProfileViewController::~TQProfileViewController() {
    auto center = fnd::NotificationCenter::defaultCenter();
    if (clockObserver_) center->removeObserver(clockObserver_);
    if (catalogueObserver_) center->removeObserver(catalogueObserver_);
    if (cardTimer_) cardTimer_->invalidate();
    if (guide_) guide_->removeGuideView();
}

std::shared_ptr<TQProfileViewController> TQProfileViewController::self() {
    return std::static_pointer_cast<TQProfileViewController>(shared_from_this());
}

// Read anew on each call rather than stored, so a change of the signed-in user is picked up. It
// can be null, which the callers that change the record check for.
std::shared_ptr<backend::BackendUser> TQProfileViewController::shownUser() const {
    return backend::BackendUser::currentUser();
}

void TQProfileViewController::fetchActivities(TQNetworkAction::ActivityListBlock block) {
    activityAction()->fetchUserActivitysFromUser(shownUser(), std::move(block));
}

// ---- the scene ----

void TQProfileViewController::buildTitleBar(ui::View& bar) {
    const double w = bar.bounds().width();
    auto title = std::make_shared<ui::Label>(ui::Rect(w / 2 - 60, 0, 120, 44));
    title->setText("我的");
    title->setFont(ui::Font::boldSystemFont(17));
    title->setTextColor(ui::Color::whiteColor());
    title->setTextAlignment(ui::TextAlignment::Center);
    bar.addSubview(title);
    settingButton_ = std::make_shared<ui::Button>(ui::Rect(w - 54, 0, 54, 44));
    settingButton_->setTitle(std::string("设置"));
    settingButton_->setTitleFont(ui::Font::systemFont(15));
    settingButton_->setTitleColor(ui::Color::whiteColor());
    bar.addSubview(settingButton_);
    // The notice that the mobile number is not verified yet, at the settings that verify it.
    noticeImageView_ = std::make_shared<ui::ImageView>(ui::Rect(w - 14, 10, 8, 8));
    noticeImageView_->setImage(ui::Image::named("mine_remind_sign"));
    noticeImageView_->setHidden(true);
    bar.addSubview(noticeImageView_);
}

void TQProfileViewController::loadView() {
    TQProfileBaseViewController::loadView();
    // The pages end above the tab bar and its raised compose button, which would cover
    // whatever of them showed there.
    bottomConstraint()->setConstant(ui::TabBar::kHeight + TQMainTabBar::kComposeReach);
    viewLayoutIfNeeded();
    getCardButton()->setHidden(false);
    // The draw's two overlays belong to the screen for its whole life; a draw moves them onto
    // the key window.
    auto bounds = view()->bounds();
    // This overlay is constructed in code, so its awakeFromNib is called by hand. Both overlays
    // must exist before viewDidLoad, which attaches actions to their buttons.
    selectCardBGView_ = std::make_shared<TQShowCardBGView>(bounds);
    selectCardBGView_->awakeFromNib();
    selectCardBGView_->setHidden(true);
    selectCardView_ = TQSelectCardView::initWithCoder(bounds);
    selectCardView_->setHidden(true);
}

void TQProfileViewController::viewDidLoad() {
    // The model comes first, since cardLimitViewInit reads the free draws and the waiting time
    // from it.
    rebuildProfileViewModel();
    setHeadView();
    showPhoneNotice();
    cardViewInit();
    auto me = self();
    using E = ui::ControlEvent;
    getCardButton()->addTarget(me, &TQProfileViewController::getCardAction, E::TouchUpInside);
    avatarSettingButton()->addTarget(me, &TQProfileViewController::avatarSettingAction, E::TouchUpInside);
    settingButton_->addTarget(me, &TQProfileViewController::settingAction, E::TouchUpInside);
    // Both face-down cards lead to the same random draw; which one is tapped makes no difference
    // to the result.
    for (const auto& card : {selectCardBGView_->cardOneButton(), selectCardBGView_->cardTwoButton()})
        if (card) card->addTarget(me, &TQProfileViewController::showSelectCard, E::TouchUpInside);
    if (auto b = selectCardView_->cancelButton())
        b->addTarget(me, &TQProfileViewController::cancelSelectCardViewAction, E::TouchUpInside);
    if (auto b = selectCardView_->chooseButton())
        b->addTarget(me, &TQProfileViewController::chooseSelectCardViewAction, E::TouchUpInside);
    observeClockAndCatalogue();
    activityDataRefresh();
}

void TQProfileViewController::observeClockAndCatalogue() {
    // The draw button waits for the server clock and the catalogue; when either arrives the
    // card page is looked at again.
    std::weak_ptr<TQProfileViewController> weak = self();
    // One handler serves both notifications, so they may arrive in either order. It renews the
    // waiting time and the draw button but leaves the card face alone, and it holds the screen
    // weakly because the notification center keeps it.
    auto again = [weak](const fnd::Notification&) {
        auto me = weak.lock();
        if (!me) return;
        me->rebuildProfileViewModel();
        me->cardLimitViewInit();
    };
    auto center = fnd::NotificationCenter::defaultCenter();
    clockObserver_ = center->addObserver(this, YVTimeSystem::kTimeArrivedNotification, again);
    catalogueObserver_ = center->addObserver(this, TQShareFunction::kFetchCardConfigNotification, again);
}

void TQProfileViewController::viewWillAppear(bool) {
    // This screen has its own title bar, so the navigation bar is hidden while it shows;
    // viewWillDisappear brings it back for the screen that follows.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
    // The flag is written in afterClickButton, so until then the guide is offered again whenever
    // the screen appears and no guide is up.
    if (fnd::UserDefaults::standard()->boolValue(kGuideFlag)) return;
    if (guide_ && guide_->isShown()) return;  // one guide at a time
    auto window = ui::Application::shared()->keyWindow();
    auto button = avatarSettingButton();
    guide_ = std::make_shared<TQNewUserGuide>(ui::Image::named(kGuideImage), avatarImageView()->image());
    guide_->setDelegate(std::weak_ptr<TQNewUserGuideDelegate>(std::shared_ptr<TQNewUserGuideDelegate>(self())));
    // The hole is a view of its own at the button's place on screen.
    guideHole_ = std::make_shared<ui::View>(window ? button->convertRectToView(button->bounds(), window) : button->frame());
    guide_->guideActionViewInitWithButtonFrame(guideHole_, true, nullptr);
}

// Runs on every return to the screen, so what changed elsewhere, such as a number verified in the
// settings, shows at once. It doesn't restart the countdown: cardLimitSec_ keeps its value.
void TQProfileViewController::viewDidAppear(bool) {
    rebuildProfileViewModel();
    setHeadView();
    showPhoneNotice();
    refreshDrawButton();  // the catalogue may have come from the device's cache meanwhile
}

void TQProfileViewController::viewWillDisappear(bool) {
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

void TQProfileViewController::showPhoneNotice() {
    auto user = shownUser();
    // With nobody signed in the number counts as unverified and the notice stays visible.
    const bool verified = user && user->mobilePhoneVerified();
    noticeImageView_->setHidden(verified);
    // A verified number also takes the red dot off the profile's tab.
    if (!verified) return;
    auto tabs = std::dynamic_pointer_cast<TQMainTabBarViewController>(tabBarController());
    if (tabs && tabs->dotImageView()) tabs->dotImageView()->removeFromSuperview();
}

// ---- card page ----

void TQProfileViewController::cardViewInit() {
    cardFaceInit();
    cardLimitViewInit();
}

// An empty catalogue forbids any draw. After that a free draw wins over the wait: "2" free with
// 500 seconds left may draw, "0" free with 500 left may not. Without a free draw the server date
// must also be known, so "0" free and 0 seconds is still refused until the clock has arrived.
bool TQProfileViewController::canDraw() const {
    if (TQShareParam::shareInstance()->cardConfigArray().empty()) return false;
    const auto& free = profileViewModel_.freeCardNum();
    if (free && std::atoll(free->c_str()) >= 1) return true;
    return YVTimeSystem::sharedInstance()->curDateStr() && cardLimitSec_ <= 0;
}

void TQProfileViewController::refreshDrawButton() { getCardButton()->setEnabled(canDraw()); }

// Chooses between two displays: the count of free draws, or the waiting time. Call it after the
// model is rebuilt, as both values come from there.
void TQProfileViewController::cardLimitViewInit() {
    auto label = cardLimitTimeLabel();
    label->layer().setCornerRadius(2);
    label->setClipsToBounds(true);
    const auto& free = profileViewModel_.freeCardNum();
    if (free && std::atoll(free->c_str()) >= 1) {
        getCardNumBackgroundImageView()->setHidden(false);
        getCardNumLabel()->setHidden(false);
        getCardNumLabel()->setText(*free);
        label->setHidden(true);
        // Unlike the count, the button also depends on the catalogue, so it can stay disabled here
        // although free draws are shown.
        refreshDrawButton();
        return;
    }
    getCardNumBackgroundImageView()->setHidden(true);
    getCardNumLabel()->setHidden(true);
    getCardNumLabel()->setText("");
    // The seconds are taken afresh from the model, which also corrects a countdown already
    // running.
    cardLimitSec_ = static_cast<int64_t>(profileViewModel_.cardLimitTime());
    cardLimitTimeAction();
}

void TQProfileViewController::cardLimitTimeAction() {
    auto label = cardLimitTimeLabel();
    if (cardLimitSec_ > 0) {
        label->setHidden(false);
        getCardButton()->setEnabled(false);
        // A running timer is kept and goes on with the new seconds; a second one would count down
        // twice as fast. The weak reference lets the screen go while the timer still repeats.
        if (!cardTimer_) {
            std::weak_ptr<TQProfileViewController> weak = self();
            cardTimer_ = fnd::Timer::scheduled(1.0, true, [weak] {
                if (auto me = weak.lock()) me->cardLimitTimeColdDownAction();
            });
        }
    } else {
        label->setHidden(true);
        refreshDrawButton();
    }
}

// The label is written after the subtraction, so 3 seconds show as 2 on the first tick. The tick
// that finds 0 ends the countdown.
void TQProfileViewController::cardLimitTimeColdDownAction() {
    if (cardLimitSec_ <= 0) {
        cancelLimitTime();
        return;
    }
    --cardLimitSec_;
    cardLimitTimeLabel()->setText(tq::countdownLabelText(kCountdownFormat, cardLimitSec_));
}

void TQProfileViewController::cancelLimitTime() {
    if (cardTimer_) cardTimer_->invalidate();
    cardTimer_.reset();
    // Has to be zero before refreshDrawButton, because canDraw refuses while seconds are left.
    cardLimitSec_ = 0;
    cardLimitTimeLabel()->setHidden(true);
    refreshDrawButton();
}

// ---- the draw ----

void TQProfileViewController::showCardOverlay(const std::shared_ptr<ui::View>& overlay) {
    auto window = ui::Application::shared()->keyWindow();
    if (!overlay || !window) return;
    // Taken off its old parent first, so a repeated draw puts the overlay on top of whatever the
    // window holds by then, sized to the window as it is now.
    overlay->removeFromSuperview();
    overlay->setFrame(window->bounds());
    overlay->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    window->addSubview(overlay);
    overlay->setHidden(false);
}

void TQProfileViewController::getCardAction(const std::shared_ptr<ui::Button>&) {
    if (!canDraw()) return;  // a disabled button sends nothing; a direct call draws nothing either
    showCardOverlay(selectCardBGView_);
}

void TQProfileViewController::fillDrawnCard() {
    auto face = selectCardView_->selectCardView();
    // The parts of the face are optional and filled one by one. Card number 7 takes the picture
    // "card_7"; a missing name or skill leaves its side of the " · " empty.
    if (!face || !newRandomCard_) return;
    if (auto photo = face->cardPhotoImageView())
        photo->setImage(ui::Image::named("card_" + std::to_string(newRandomCard_->cardNo())));
    if (auto title = face->cardSkillTitleLabel())
        title->setText(newRandomCard_->cardName().value_or("") + " · " + newRandomCard_->cardSkillName().value_or(""));
    if (auto detail = face->cardSkillDetailLabel()) detail->setText(newRandomCard_->cardSkillDetail().value_or(""));
}

void TQProfileViewController::showSelectCard(const std::shared_ptr<ui::Button>&) {
    auto card = TQShareParam::shareInstance()->getCardRandom();
    auto user = shownUser();
    // Checked again although getCardAction did so already: the overlay may have been open for a
    // while, and the draw could have been spent or the user signed out meanwhile. Then the overlay
    // closes and nothing is spent.
    if (!card || !user || !canDraw()) {
        selectCardBGView_->setHidden(true);
        return;
    }
    selectCardBGView_->setHidden(true);
    showCardOverlay(selectCardView_);
    selectCardView_->layoutCardView();
    // Kept for chooseSelectCardViewAction, and set before fillDrawnCard, which reads it.
    newRandomCard_ = card;
    fillDrawnCard();

    // The draw is spent at once, whether or not the card is taken.
    TQCustomUser fields(user);
    const auto& free = profileViewModel_.freeCardNum();
    const int64_t freeDraws = free ? std::atoll(free->c_str()) : 0;
    // A free draw is used before the wait is touched: 3 free become 2 and the card date stays.
    // With none left, the next draw moves to one day after the server's time.
    if (freeDraws < 1)
        fields.setCardDate(YVTimeSystem::sharedInstance()->getOneDayAfterTime());
    else
        fields.setFreeCardNum(freeDraws - 1);
    (void)user->save();  // what the draw spent stays spent on the device either way
    // The record has changed, so the model must be read again before the count or countdown is
    // shown; otherwise the old number would reappear and allow another draw.
    rebuildProfileViewModel();
    cardLimitViewInit();
}

// Turning the card down gives nothing back: the draw was spent in showSelectCard. Either answer
// leads on to the offer of extra draws.
void TQProfileViewController::cancelSelectCardViewAction(const std::shared_ptr<ui::Button>&) {
    selectCardView_->setHidden(true);
    userGoodCommentAction();
}

void TQProfileViewController::chooseSelectCardViewAction(const std::shared_ptr<ui::Button>&) {
    selectCardView_->setHidden(true);
    auto user = shownUser();
    if (user && newRandomCard_) {
        TQCustomUser fields(user);
        // The old values are read before the setters below overwrite them, since the failure
        // branch needs them. Card number, skill number and serial form one set and are changed and
        // put back together.
        const int64_t oldCardNo = fields.cardNo();
        const int64_t oldSkillNum = fields.skillNum();
        const auto oldCardNumber = fields.cardNumber();
        fields.setCardNo(newRandomCard_->cardNo());
        fields.setSkillNum(TQSkill::initWithCard(newRandomCard_)->skillNumFromLevel());
        fields.setCardNumber(TQShareFunction::getRandomCardNumber());
        std::weak_ptr<TQProfileViewController> weak = self();
        // The user is captured strongly and the screen weakly, so the old card is restored even if
        // the screen has gone by the time the answer comes.
        user->saveInBackground([weak, user, oldCardNo, oldSkillNum, oldCardNumber](bool succeeded, fnd::MaybeError error) {
            if (!succeeded || error) {
                // The server keeps the old card: so does the device, or posts and chats would
                // copy a card the user does not hold.
                TQCustomUser back(user);
                back.setCardNo(oldCardNo);
                back.setSkillNum(oldSkillNum);
                back.setCardNumber(oldCardNumber);
                if (auto me = weak.lock()) TQShareFunction::showHUDText(kChooseFailedText, me->view());
                return;
            }
            auto me = weak.lock();
            if (!me) return;
            me->rebuildProfileViewModel();
            me->cardViewInit();
        });
    }
    userGoodCommentAction();
}

// ---- review offer ----

void TQProfileViewController::userGoodCommentAction() {
    // Two conditions gate the offer: the online switch must equal 1 and the device must not have
    // accepted before. Declining sets no flag, so the offer returns after a later draw.
    if (tq::integerOf(backend::OnlineParameters::parameterForKey(kReviewSwitch)) != 1) return;
    if (fnd::UserDefaults::standard()->boolValue(kGoodCommentFlag)) return;
    goodCommentAlertView_ = std::make_shared<ui::AlertView>(
        std::string(kReviewTitle), kReviewMessage,
        std::weak_ptr<ui::AlertViewDelegate>(std::shared_ptr<ui::AlertViewDelegate>(self())), std::string(kReviewDecline),
        std::vector<std::string>{kReviewAccept});
    goodCommentAlertView_->show();
}

void TQProfileViewController::didDismissWithButtonIndex(ui::AlertView& alert, long buttonIndex) {
    if (goodCommentAlertView_.get() == &alert) goodCommentAlertView_.reset();
    // Index 1 is the accepting button; any other answer ends here and leaves the draws as they
    // are.
    if (buttonIndex != 1) return;
    auto user = shownUser();
    if (!user) return;
    auto root = view();
    kinds::ProgressHud::show(root, true);
    TQCustomUser fields(user);
    const int64_t before = fields.freeCardNum();
    fields.setFreeCardNum(before + kReviewDraws);
    std::weak_ptr<TQProfileViewController> weak = self();
    user->saveInBackground([weak, user, before](bool succeeded, fnd::MaybeError error) {
        auto me = weak.lock();
        if (me) kinds::ProgressHud::hide(me->view(), true);
        if (!succeeded || error) {
            // The count goes back to what the server has. With the screen still there, the offer
            // is made again, so the person can retry or decline.
            TQCustomUser(user).setFreeCardNum(before);
            if (!me) return;
            TQShareFunction::showHUDText(kGrantFailedText, me->view());
            me->userGoodCommentAction();
            return;
        }
        auto defaults = fnd::UserDefaults::standard();
        // Written only after the server took the new count, and even if the screen is gone: the
        // draws are granted by then and must not be granted twice. The store opens last, and only
        // from a living screen.
        defaults->set(kGoodCommentFlag, fnd::Value(true));
        defaults->synchronize();
        if (!me) return;
        me->rebuildProfileViewModel();
        me->cardViewInit();
        TQShareFunction::goForAppStore();
    });
}

// ---- avatar ----

void TQProfileViewController::avatarSettingAction(const std::shared_ptr<ui::Button>&) {
    mediaPicker_ = std::make_shared<kinds::MediaPicker>(kinds::MediaPickerMediaType::Photo,
                                                        kinds::MediaPickerEditMode::Standard);
    // The screen owns the picker and the picker's delegate link is weak, so that link makes no
    // ownership cycle.
    mediaPicker_->setDelegate(std::weak_ptr<kinds::MediaPickerDelegate>(std::shared_ptr<kinds::MediaPickerDelegate>(self())));
    mediaPicker_->startPhotoLibraryFromViewController(self());
}

void TQProfileViewController::mediaPickerDidFinish(kinds::MediaPicker&, const kinds::PickedMedia& media) {
    // Media other than a photo, or a photo without an image, leaves the avatar as it is. What goes
    // on is scaled first.
    if (media.type != kinds::PickedMedia::Type::Photo || !media.image) return;
    uploadAvatarImage(TQShareFunction::imageScaledWithImage(media.image, true));
}

void TQProfileViewController::mediaPickerDidCancel(kinds::MediaPicker&) {}

// Works in two steps: the file is uploaded, then the user record is pointed at it and saved. The
// picture on screen changes only when both succeeded, so a failure at either step leaves the old
// avatar showing.
void TQProfileViewController::uploadAvatarImage(const ui::ImagePtr& image) {
    if (!image) return;
    auto jpeg = image->jpegData(kAvatarJpegQuality);
    if (!jpeg) return;
    auto file = backend::BackendFile::fileWithName("avatar.jpg", std::move(*jpeg));
    std::weak_ptr<TQProfileViewController> weak = self();
    file->saveInBackground([weak, file, image](bool succeeded, fnd::MaybeError error) {
        auto me = weak.lock();
        // The current user is asked for after the upload, not before, because it may have changed
        // while the file was under way.
        auto user = backend::BackendUser::currentUser();
        if (!me || !user || !succeeded || error) return;
        TQCustomUser fields(user);
        auto before = fields.avatar();
        fields.setAvatar(file);
        auto saved = user->save();
        if (!saved.ok()) {
            fields.setAvatar(before);  // the record keeps the avatar the server has
            return;
        }
        me->showAvatarPicture(image);
        CDCache::registerUser(user);
    });
}

// ---- guide and settings ----

void TQProfileViewController::afterClickButton() {
    auto defaults = fnd::UserDefaults::standard();
    // Stored before the picker opens, so the guide stays away even if the person then cancels the
    // pick.
    defaults->set(kGuideFlag, fnd::Value(true));
    defaults->synchronize();
    guideHole_.reset();
    avatarSettingAction(avatarSettingButton());
}

void TQProfileViewController::settingAction(const std::shared_ptr<ui::Button>&) {
    auto nav = navigationController();
    auto board = ui::Storyboard::named(kSettingStoryboard);
    if (!nav || !board.value) return;
    auto settings = board.value->instantiateInitialViewController();
    if (!settings.value) return;
    // Set before the push, which is when the tab bar's visibility is decided. If the navigation
    // controller, the storyboard or its first screen is absent, the tap does nothing.
    settings.value->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(settings.value, true);
}

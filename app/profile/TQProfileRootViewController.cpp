/*
 * Shows one user's profile modally, either another user's with a report button or, with isSelf_
 * set, the signed-in user's with the card countdown. The opener sets the mode, user and appearance
 * before the view loads, because loadView picks the buttons from them and viewDidLoad fills the
 * model, head, card page and activities. The countdown runs on cardLimitSec_, which cardTimer_
 * lowers once a second until cancelLimitTime ends it. The action sheet leads to a report or to the
 * blacklist, both using the name from shownName.
 */
#include "app/profile/TQProfileRootViewController.h"

#include <cstdlib>

#include "app/model/TQCustomUser.h"
#include "app/profile/TQCountdownText.h"
#include "app/profile/TQProfileBlacklist.h"
#include "app/service/TQShareFunction.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/graphics/Color.h"
#include "platform/ui/image/Image.h"

TQProfileRootViewController::~TQProfileRootViewController() {
    if (cardTimer_) cardTimer_->invalidate();
}

std::shared_ptr<TQProfileRootViewController> TQProfileRootViewController::self() {
    return std::static_pointer_cast<TQProfileRootViewController>(shared_from_this());
}

// The own profile is asked for without an appearance; another user's activities are asked for in
// the appearance the screen was opened in.
void TQProfileRootViewController::fetchActivities(TQNetworkAction::ActivityListBlock block) {
    if (isSelf_)
        activityAction()->fetchUserActivitysFromUser(profileUser_, std::move(block));
    else
        activityAction()->fetchUserActivitysFromUser(profileUser_, isProfileSpecial_, std::move(block));
}

void TQProfileRootViewController::buildTitleBar(ui::View& bar) {
    const double w = bar.bounds().width();
    backButton_ = std::make_shared<ui::Button>(ui::Rect(0, 0, 44, 44));
    backButton_->setImage(ui::Image::named("navi_icon_back_green"));
    bar.addSubview(backButton_);
    reportButton_ = std::make_shared<ui::Button>(ui::Rect(w - 44, 0, 44, 44));
    reportButton_->setImage(ui::Image::named("barbuttonicon_more"));
    bar.addSubview(reportButton_);
    // Shares its frame with the report button, so just one of the two may be visible; it starts
    // hidden and loadView swaps them in own-profile mode.
    settingButton_ = std::make_shared<ui::Button>(ui::Rect(w - 44, 0, 44, 44));
    settingButton_->setImage(ui::Image::named("barbuttonicon_set"));
    settingButton_->setHidden(true);
    bar.addSubview(settingButton_);
}

void TQProfileRootViewController::loadView() {
    // The base has to load first: the buttons and constraints changed below don't exist before it.
    TQProfileBaseViewController::loadView();
    if (isSelf_) {
        profileUser_ = backend::BackendUser::currentUser();
        isProfileSpecial_ = false;
        backButton_->setHidden(true);
        reportButton_->setHidden(true);
        settingButton_->setHidden(false);
        for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
                 getCardButton(), getCardNumBackgroundImageView(), getCardNumLabel(), cardLimitTimeLabel()})
            v->setHidden(false);
        avatarSettingButton()->setHidden(true);
        bottomConstraint()->setConstant(49);  // room for the tab bar
    } else {
        backButton_->setHidden(false);
        bottomConstraint()->setConstant(0);
    }
    // The bottom constant has just changed, and the paging area takes its place from the constants
    // only when this runs.
    viewLayoutIfNeeded();
}

void TQProfileRootViewController::viewDidLoad() {
    auto me = self();
    using E = ui::ControlEvent;
    backButton_->addTarget(me, &TQProfileRootViewController::backAction, E::TouchUpInside);
    reportButton_->addTarget(me, &TQProfileRootViewController::reportAction, E::TouchUpInside);
    profileScrollView()->layoutIfNeeded();
    rebuildProfileViewModel();
    setHeadView();
    cardViewInit();
    activityDataRefresh();
}

// ---- card page ----

void TQProfileRootViewController::cardViewInit() {
    cardFaceInit();
    if (isSelf_) cardLimitViewInit();
}

void TQProfileRootViewController::cardLimitViewInit() {
    auto label = cardLimitTimeLabel();
    label->layer().setCornerRadius(2);
    label->setClipsToBounds(true);
    const auto& free = profileViewModel_.freeCardNum();
    // Text without a leading number counts as 0 and falls through to the countdown. A free draw
    // makes the waiting time irrelevant, so the button is enabled straight away.
    if (free && std::atoll(free->c_str()) >= 1) {
        getCardNumBackgroundImageView()->setHidden(false);
        getCardNumLabel()->setHidden(false);
        getCardNumLabel()->setText(*free);
        label->setHidden(true);
        getCardButton()->setEnabled(true);
        return;
    }
    getCardNumBackgroundImageView()->setHidden(true);
    getCardNumLabel()->setHidden(true);
    getCardNumLabel()->setText("");
    cardLimitSec_ = static_cast<int64_t>(profileViewModel_.cardLimitTime());
    cardLimitTimeAction();
}

void TQProfileRootViewController::cardLimitTimeAction() {
    if (cardLimitSec_ > 0) {
        cardLimitTimeLabel()->setHidden(false);
        getCardButton()->setEnabled(false);
        // One timer serves the whole countdown: a second call while it runs changes nothing but
        // the seconds it counts. It holds the screen weakly, so a running countdown doesn't keep a
        // dismissed screen alive.
        if (!cardTimer_) {
            std::weak_ptr<TQProfileRootViewController> weak = self();
            cardTimer_ = fnd::Timer::scheduled(1.0, true, [weak] {
                if (auto me = weak.lock()) me->cardLimitTimeColdDownAction();
            });
        }
    } else {
        cardLimitTimeLabel()->setHidden(true);
        getCardButton()->setEnabled(true);
    }
}

void TQProfileRootViewController::cardLimitTimeColdDownAction() {
    // Zero is handled on the tick after it is shown: from 2 seconds the ticks show 1, then 0, and
    // the third one stops the timer and enables the button.
    if (cardLimitSec_ <= 0) {
        cancelLimitTime();
        return;
    }
    --cardLimitSec_;
    cardLimitTimeLabel()->setText(tq::countdownLabelText(kCountdownFormat, cardLimitSec_));
}

void TQProfileRootViewController::cancelLimitTime() {
    if (cardTimer_) cardTimer_->invalidate();
    cardTimer_.reset();
    cardLimitSec_ = 0;
    getCardButton()->setEnabled(true);
    cardLimitTimeLabel()->setHidden(true);
}

// ---- actions ----

void TQProfileRootViewController::backAction(const std::shared_ptr<ui::Button>&) {
    dismissViewControllerAnimated(true);
}

void TQProfileRootViewController::reportAction(const std::shared_ptr<ui::Button>&) {
    // The order of the titles fixes the indexes didDismissWithButtonIndex acts on: 0 reports, 1
    // blacklists. The sheet is held here and its delegate is weak, so the two don't keep each
    // other alive.
    reportSheet_ = std::make_shared<ui::ActionSheet>(
        std::nullopt, std::weak_ptr<ui::ActionSheetDelegate>(std::shared_ptr<ui::ActionSheetDelegate>(self())),
        std::string(kCancelTitle), std::nullopt, std::vector<std::string>{kReportTitle, kBlacklistTitle});
    reportSheet_->showInView(view());
}

std::string TQProfileRootViewController::shownName() const {
    if (isProfileSpecial_) return profileViewModel_.profileNameStr();
    return TQCustomUser(profileUser_).nickname().value_or("");
}

void TQProfileRootViewController::didDismissWithButtonIndex(ui::ActionSheet& sheet, long buttonIndex) {
    // The sheet is let go only if it is still the current one. Cancelling matches neither index
    // below and does nothing more.
    if (reportSheet_.get() == &sheet) reportSheet_.reset();
    if (buttonIndex == 0) {
        const std::string name = shownName();
        if (name.empty()) return;
        TQShareFunction::showHUDText(TQShareFunction::reportActionWithValue(name, kReportUserType), view());
    } else if (buttonIndex == 1) {
        blacklistUser();
    }
}

void TQProfileRootViewController::blacklistUser() {
    const std::string name = shownName();
    if (name.empty()) return;
    auto root = view();
    auto spinner = kinds::ProgressHud::show(root, true);
    std::weak_ptr<kinds::ProgressHud> weakSpinner = spinner;
    // The name and isProfileSpecial_ go together: the flag tells the room search whether to
    // compare a shapeshift name or a nickname. The spinner turns until the rooms were looked at,
    // while the answer text shows without waiting for them.
    std::string text = TQProfileBlacklist::blacklist(name, isProfileSpecial_, [weakSpinner] {
        if (auto s = weakSpinner.lock()) s->hide(true);
    });
    TQShareFunction::showHUDText(text, root);
}
